#!/usr/bin/env bash
# Halcyra against peer instruments in the same host: the same real MIDI played through each in
# Ardour 7, which reports every instrument's own DSP time per process cycle. The instruments are
# rendered in turn, run after run (interleaved), so that a busy moment of the machine falls on all
# of them alike; the table gives each one's median over the runs, the spread, and the ratio to
# ZynAddSubFX's median.
#   bench/compare_peer.sh [--preset NAME] [--runs N] [--seconds S] [--peers "zyn padthv1 amsynth"] [MIDI_FILE ...]
# Instruments: Halcyra's start-up sound with its arpeggiator and mirror off (VST3), Halcyra with a
# factory preset (LV2, default "Halcyra Temple Bowl"), ZynAddSubFX (LV2, default patch), padthv1
# (LV2, default patch), amsynth (VST, default patch). MIDI files default to three pieces from
# Debian packages (planetblupi-music-midi, pianobooster, openttd-openmsx), cut to S seconds
# (default 30). Installs what it needs when missing.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
HOST="$ROOT/tests/host"
PY=/usr/bin/python3
PRESET="Halcyra Temple Bowl"
RUNS=5
SECONDS_TO_PLAY=30
PEERS="zyn padthv1 amsynth"
PIECES=()
while [ $# -gt 0 ]; do
  case "$1" in
    --preset) PRESET=$2; shift 2 ;;
    --runs) RUNS=$2; shift 2 ;;
    --seconds) SECONDS_TO_PLAY=$2; shift 2 ;;
    --peers) PEERS=$2; shift 2 ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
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

BUILD="$ROOT/${HALCYRA_BUILD_DIR:-build}/Halcyra_artefacts/Release"
[ -d "$BUILD/VST3/Halcyra.vst3" ] && [ -d "$BUILD/LV2/Halcyra.lv2" ] \
  || bash "$ROOT/scripts/build.sh" --target Halcyra_VST3 Halcyra_LV2

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export HOME="$WORK/home" VST3_PATH="$BUILD/VST3" LV2_PATH="$BUILD/LV2:/usr/lib/lv2"
export QT_QPA_PLATFORM=offscreen   # padthv1 starts Qt even without its window
mkdir -p "$HOME/.config/ardour7/export" "$HOME/.local/share"
cp "$HOST/float32.preset" "$HOME/.config/ardour7/export/"
export LD_LIBRARY_PATH=/usr/lib/ardour7
/usr/lib/ardour7/ardour-vst3-scanner -f "$BUILD/VST3/Halcyra.vst3" >/dev/null 2>&1
/usr/lib/ardour7/ardour-vst-scanner -f /usr/lib/vst/amsynth_vst.so >/dev/null 2>&1 || true
unset LD_LIBRARY_PATH

CPU=$(grep -m1 "model name" /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
echo "processor: $CPU ($(nproc) cores); Ardour 7, 48 kHz, DSP time per 1024-sample cycle; $RUNS interleaved runs"

declare -A plugin args label
plugin[halcyra]=Halcyra;                          args[halcyra]="39=0|46=0"; label[halcyra]="Halcyra start-up sound (arp, mirror off)"
plugin[preset]=https://marrowfen.example/plugins/halcyra; args[preset]="preset=$PRESET"; label[preset]="Halcyra \"$PRESET\""
plugin[zyn]=http://zynaddsubfx.sourceforge.net;   args[zyn]="";  label[zyn]="ZynAddSubFX default patch"
plugin[padthv1]=http://padthv1.sourceforge.net/lv2; args[padthv1]=""; label[padthv1]="padthv1 default patch"
plugin[amsynth]=amsynth;                          args[amsynth]=""; label[amsynth]="amsynth default patch"
INSTRUMENTS="halcyra preset $PEERS"   # args: '|' between arguments

render() {   # session-name instrument piece -> prints the average µs per cycle
  local name=$1 inst=$2 piece=$3
  local extra=()
  [ -n "${args[$inst]}" ] && IFS='|' read -r -a extra <<< "${args[$inst]}"
  ardour7-lua "$HOST/create.lua" "$WORK/$name" "$name" "${plugin[$inst]}" "${extra[@]}" > "$WORK/$name.create.log" 2>&1 || true
  grep -q "^instrument:" "$WORK/$name.create.log" || { echo "could not load ${label[$inst]}" >&2; cat "$WORK/$name.create.log" >&2; return 1; }
  "$PY" "$HOST/ardour_add_midi_region.py" "$WORK/$name" "$name" Synth "$piece" 2 >/dev/null
  # Ardour's headless session tool now and then aborts on exit before printing: try again.
  for attempt in 1 2 3; do
    if ardour7-lua "$HOST/render.lua" "$WORK/$name" "$name" "$WORK/out" "$name" 2>/dev/null > "$WORK/$name.out" \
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

for piece in "${PIECES[@]}"; do
  p=$(basename "$piece" .mid)
  "$PY" "$HOST/prep_midi.py" "$piece" "$WORK/$p.mid" --seconds "$SECONDS_TO_PLAY"
  declare -A times=()
  for run in $(seq "$RUNS"); do
    for inst in $INSTRUMENTS; do
      t=$(render "r$run-$inst-$p" "$inst" "$WORK/$p.mid") || exit 1
      times[$inst]="${times[$inst]:-} $t"
      rm -rf "$WORK/r$run-$inst-$p" "$WORK/out"
    done
  done
  echo
  echo "== $p ($SECONDS_TO_PLAY s of $piece)"
  printf '%-44s %10s %17s %9s\n' instrument "median us" "spread (min-max)" "/ Zyn"
  zmed=""
  case " $INSTRUMENTS " in *" zyn "*) # shellcheck disable=SC2086
    zmed=$(stats ${times[zyn]} | cut -d' ' -f1) ;; esac
  for inst in $INSTRUMENTS; do
    # shellcheck disable=SC2086
    read -r med lo hi <<< "$(stats ${times[$inst]})"
    ratio="-"; [ -n "$zmed" ] && ratio=$(awk -v a="$med" -v b="$zmed" 'BEGIN { printf "%.2f", a / b }')
    printf '%-44s %10s %17s %9s\n' "${label[$inst]}" "$med" "$lo-$hi" "$ratio"
  done
  unset times
done
