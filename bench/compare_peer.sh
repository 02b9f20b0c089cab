#!/usr/bin/env bash
# Halcyra against peer instruments in the same host: the same real MIDI played through each in
# Ardour 7, which reports every instrument's own DSP time per process cycle. The instruments are
# rendered in turn, run after run (interleaved), so that a busy moment of the machine falls on all
# of them alike; the table gives each one's median over the runs, the spread, and the ratio to
# ZynAddSubFX's median, then the pairs of comparable weight side by side.
#   bench/compare_peer.sh [--preset NAME] [--runs N] [--seconds S] [--peers "zyn zynpad padthv1 padthv1fx amsynth"]
#                         [--build DIR] [--before DIR] [MIDI_FILE ...]
# Light pair: Halcyra's start-up sound with its arpeggiator and mirror off (VST3) against
# ZynAddSubFX's default patch (LV2, one voice, no unison) and padthv1's (LV2; its two wavetables
# both sound at the default balance, no effects). Heavy pair: Halcyra with a factory preset (LV2,
# default "Halcyra Temple Bowl": pad core of twelve partials, oscillators A and B, sub, fat and
# FM in each of two unison copies, filter with morph and drive, delay, reverb) against
# ZynAddSubFX's "Warble Pad" (bank olivers-100, shipped in zynaddsubfx-lv2's presets: four
# ADDsynth voices of three unison copies each, the global filter, phaser, echo and chorus) and
# padthv1's default with its delay and reverb on at Temple Bowl's mixes (two wavetables per
# note, filter, LFO). amsynth (VST, default patch) is a further light peer.
# --build DIR takes Halcyra from another build folder (default the Release build here);
# --before DIR adds a second Halcyra build (say, an older commit's) to the same interleaved
# runs, so both sit in one table measured on the same machine at the same time.
# MIDI files default to three pieces from Debian packages (planetblupi-music-midi, pianobooster,
# openttd-openmsx), cut to S seconds (default 30). Installs what it needs when missing.
set -euo pipefail
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
HOST="$ROOT/tests/host"
PY=/usr/bin/python3
PRESET="Halcyra Temple Bowl"
RUNS=5
SECONDS_TO_PLAY=30
PEERS="zyn zynpad padthv1 padthv1fx amsynth"
AFTER_BUILD="$ROOT/${HALCYRA_BUILD_DIR:-build}"
BEFORE_BUILD=""
PIECES=()
while [ $# -gt 0 ]; do
  case "$1" in
    --preset) PRESET=$2; shift 2 ;;
    --runs) RUNS=$2; shift 2 ;;
    --seconds) SECONDS_TO_PLAY=$2; shift 2 ;;
    --peers) PEERS=$2; shift 2 ;;
    --build) AFTER_BUILD=$(realpath "$2"); shift 2 ;;
    --before) BEFORE_BUILD=$(realpath "$2"); shift 2 ;;
    -h|--help) sed -n '2,23p' "$0"; exit 0 ;;
    -*) echo "compare_peer.sh: $1: unknown option" >&2; exit 2 ;;
    *) PIECES+=("$(realpath "$1")"); shift ;;
  esac
done
if [ ${#PIECES[@]} -eq 0 ]; then
  PIECES=(/usr/share/planetblupi/music/music003.mid
          /usr/share/doc/pianobooster/courses/BoosterMusic/02-LavendersBlue.mid
          /usr/share/games/openttd/baseset/openmsx/keep_on_rolling.mid)
fi

need=()
for p in ardour zynaddsubfx-lv2 padthv1-lv2 amsynth planetblupi-music-midi pianobooster openttd-openmsx python3-mido; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
for f in "${PIECES[@]}"; do [ -f "$f" ] || { echo "no MIDI file $f" >&2; exit 2; }; done

artefacts() { echo "$1/Halcyra_artefacts/Release"; }
if [ "$AFTER_BUILD" = "$ROOT/${HALCYRA_BUILD_DIR:-build}" ]; then
  A=$(artefacts "$AFTER_BUILD")
  [ -d "$A/VST3/Halcyra.vst3" ] && [ -d "$A/LV2/Halcyra.lv2" ] \
    || bash "$ROOT/scripts/build.sh" --target Halcyra_VST3 Halcyra_LV2
fi
BUILDS="after"; [ -n "$BEFORE_BUILD" ] && BUILDS="after before"
declare -A builddir=([after]="$AFTER_BUILD" [before]="$BEFORE_BUILD") commit=()
for b in $BUILDS; do
  A=$(artefacts "${builddir[$b]}")
  [ -f "$A/LV2/Halcyra.lv2/manifest.ttl" ] && compgen -G "$A/VST3/Halcyra.vst3/Contents/*/Halcyra.so" >/dev/null \
    || { echo "compare_peer.sh: ${builddir[$b]} lacks Halcyra's LV2 or VST3" >&2; exit 2; }
  src=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "${builddir[$b]}/CMakeCache.txt")
  commit[$b]=$(git -C "$src" rev-parse --short HEAD 2>/dev/null || echo "?")
done

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export QT_QPA_PLATFORM=offscreen   # padthv1 starts Qt even without its window
# Each Halcyra build gets a home of its own (Ardour keeps its plug-in scan there) and its own
# plug-in paths, so that two builds of the same plug-in never meet in one host.
in_build() {   # build command... -> runs the command with that build's home and plug-in paths
  local b=$1; shift
  local A; A=$(artefacts "${builddir[$b]}")
  HOME="$WORK/home-$b" VST3_PATH="$A/VST3" LV2_PATH="$A/LV2:/usr/lib/lv2" "$@"
}
for b in $BUILDS; do
  mkdir -p "$WORK/home-$b/.config/ardour7/export" "$WORK/home-$b/.local/share"
  cp "$HOST/float32.preset" "$WORK/home-$b/.config/ardour7/export/"
  in_build "$b" env LD_LIBRARY_PATH=/usr/lib/ardour7 \
    /usr/lib/ardour7/ardour-vst3-scanner -f "$(artefacts "${builddir[$b]}")/VST3/Halcyra.vst3" >/dev/null 2>&1
  in_build "$b" env LD_LIBRARY_PATH=/usr/lib/ardour7 \
    /usr/lib/ardour7/ardour-vst-scanner -f /usr/lib/vst/amsynth_vst.so >/dev/null 2>&1 || true
done

CPU=$(grep -m1 "model name" /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
# The level Halcyra's kernels run at, asked the way the plug-in asks: AVX-512 (F, VL, BW, DQ),
# else AVX2 with FMA, else the plain version; HALCYRA_DISPATCH_LEVEL caps it as in the plug-in.
flags=" $(grep -m1 '^flags' /proc/cpuinfo | cut -d: -f2-) "
has() { for f in "$@"; do case "$flags" in *" $f "*) ;; *) return 1 ;; esac; done; }
LEVEL=0
has avx2 fma && LEVEL=3
[ $LEVEL = 3 ] && has avx512f avx512vl avx512bw avx512dq && LEVEL=4
case "${HALCYRA_DISPATCH_LEVEL:-}" in 0) LEVEL=0 ;; 3) [ $LEVEL -gt 3 ] && LEVEL=3 ;; esac
declare -A levelName=([4]="AVX-512" [3]="AVX2 with FMA" [0]="plain x86-64")
echo "processor: $CPU ($(nproc) cores); Halcyra's kernels at ${levelName[$LEVEL]}${HALCYRA_DISPATCH_LEVEL:+ (capped by HALCYRA_DISPATCH_LEVEL=$HALCYRA_DISPATCH_LEVEL)}"
echo "Ardour 7, 48 kHz, DSP time per 1024-sample cycle; $RUNS interleaved runs"
for b in $BUILDS; do echo "Halcyra $b: ${builddir[$b]}, its checkout at ${commit[$b]}"; done

declare -A plugin args label build
PEER_HOME=after   # peers need no build of their own: they run under the first one's home
for b in $BUILDS; do
  tag=""; [ -n "$BEFORE_BUILD" ] && tag=" [$b ${commit[$b]}]"
  plugin[halcyra-$b]=Halcyra; args[halcyra-$b]="39=0|46=0"; build[halcyra-$b]=$b
  label[halcyra-$b]="Halcyra start-up sound (arp, mirror off)$tag"
  plugin[preset-$b]=https://marrowfen.example/plugins/halcyra; args[preset-$b]="preset=$PRESET"; build[preset-$b]=$b
  label[preset-$b]="Halcyra \"$PRESET\"$tag"
done
plugin[zyn]=http://zynaddsubfx.sourceforge.net;   args[zyn]="";  label[zyn]="ZynAddSubFX default patch"
plugin[zynpad]=http://zynaddsubfx.sourceforge.net; args[zynpad]="preset=olivers-100: 0071-Warble Pad.xiz"
label[zynpad]="ZynAddSubFX \"Warble Pad\""
plugin[padthv1]=http://padthv1.sourceforge.net/lv2; args[padthv1]=""; label[padthv1]="padthv1 default patch"
# Control inputs counted from padthv1's first (GEN1_SAMPLE1, port 6): DEL1_WET is port 83 and
# REV1_WET port 87; Temple Bowl's delay and reverb mixes.
plugin[padthv1fx]=http://padthv1.sourceforge.net/lv2; args[padthv1fx]="77=0.16|81=0.34"
label[padthv1fx]="padthv1 default + delay, reverb"
plugin[amsynth]=amsynth;                          args[amsynth]=""; label[amsynth]="amsynth default patch"
for p in zyn zynpad padthv1 padthv1fx amsynth; do build[$p]=$PEER_HOME; done
INSTRUMENTS=""
for b in $BUILDS; do INSTRUMENTS+="halcyra-$b preset-$b "; done
INSTRUMENTS+="$PEERS"   # args: '|' between arguments

render() {   # session-name instrument piece -> prints the average µs per cycle
  local name=$1 inst=$2 piece=$3
  local extra=() b=${build[$inst]}
  [ -n "${args[$inst]}" ] && IFS='|' read -r -a extra <<< "${args[$inst]}"
  in_build "$b" ardour7-lua "$HOST/create.lua" "$WORK/$name" "$name" "${plugin[$inst]}" "${extra[@]}" > "$WORK/$name.create.log" 2>&1 || true
  grep -q "^instrument:" "$WORK/$name.create.log" && grep -q "^saved" "$WORK/$name.create.log" \
    || { echo "could not load ${label[$inst]}" >&2; cat "$WORK/$name.create.log" >&2; return 1; }
  "$PY" "$HOST/ardour_add_midi_region.py" "$WORK/$name" "$name" Synth "$piece" 2 >/dev/null
  # Ardour's headless session tool now and then aborts on exit before printing: try again.
  for attempt in 1 2 3; do
    if in_build "$b" ardour7-lua "$HOST/render.lua" "$WORK/$name" "$name" "$WORK/out" "$name" 2>/dev/null > "$WORK/$name.out" \
       && grep -q "^dsp-stats" "$WORK/$name.out"; then
      sed -n 's/.*avg \([0-9.]*\) us.*/\1/p' "$WORK/$name.out" | head -1
      return 0
    fi
  done
  echo "could not render ${label[$inst]}" >&2; return 1
}

stats() {   # values... -> "median min max"
  printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {m = NR % 2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2; printf "%.1f %.1f %.1f", m, v[1], v[NR]}'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

for piece in "${PIECES[@]}"; do
  p=$(basename "$piece" .mid)
  "$PY" "$HOST/prep_midi.py" "$piece" "$WORK/$p.mid" --seconds "$SECONDS_TO_PLAY"
  declare -A times=() med=()
  for run in $(seq "$RUNS"); do
    for inst in $INSTRUMENTS; do
      t=$(render "r$run-$inst-$p" "$inst" "$WORK/$p.mid") || exit 1
      times[$inst]="${times[$inst]:-} $t"
      rm -rf "${WORK:?}/r$run-$inst-$p" "$WORK/out"
    done
  done
  echo
  echo "== $p ($SECONDS_TO_PLAY s of $piece)"
  printf '%-62s %10s %17s %9s\n' instrument "median us" "spread (min-max)" "/ Zyn"
  for inst in $INSTRUMENTS; do
    # shellcheck disable=SC2086
    read -r m lo hi <<< "$(stats ${times[$inst]})"
    med[$inst]=$m; times[$inst]="$lo-$hi"
  done
  for inst in $INSTRUMENTS; do
    r="-"; [ -n "${med[zyn]:-}" ] && r=$(ratio "${med[$inst]}" "${med[zyn]}")
    printf '%-62s %10s %17s %9s\n' "${label[$inst]}" "${med[$inst]}" "${times[$inst]}" "$r"
  done
  # Each Halcyra sound over the peer patch of comparable weight: below 1 means Halcyra is cheaper.
  for b in $BUILDS; do
    line="pairs, Halcyra $b ${commit[$b]}:"
    for pair in "halcyra-$b zyn" "halcyra-$b padthv1" "preset-$b zynpad" "preset-$b padthv1fx"; do
      read -r ours theirs <<< "$pair"
      [ -n "${med[$theirs]:-}" ] && line+="  ${ours%-*}/$theirs $(ratio "${med[$ours]}" "${med[$theirs]}")"
    done
    echo "$line"
  done
  unset times med
done
