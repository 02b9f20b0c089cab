#!/usr/bin/env bash
# Plays the built plug-in binaries in real hosts, headless.
#   run_host_test.sh lv2-metadata  LV2_DIR RENDER_BIN
#   run_host_test.sh jalv-lv2      LV2_DIR
#   run_host_test.sh jalv-lv2-burst LV2_DIR
#   run_host_test.sh ardour-vst3   VST3_DIR
#   run_host_test.sh ardour-lv2    LV2_DIR
# Every run works in its own temporary HOME, so no host configuration or cache of the user is
# read or written.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
URI="https://marrowfen.example/plugins/halcyra"
PY=/usr/bin/python3   # Debian's python, which has mido, numpy and soundfile

WORK=$(mktemp -d)
cleanup() {
  # The JACK server's own exit status (it may end on the signal) must not become the test's.
  if [ -n "${JACK_PID:-}" ]; then
    kill "$JACK_PID" 2>/dev/null || true
    wait "$JACK_PID" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT
export HOME="$WORK/home"
mkdir -p "$HOME"

need() { command -v "$1" >/dev/null 2>&1 || { echo "FAIL: $1 is not installed (run scripts/setup.sh)"; exit 1; }; }

[ $# -ge 2 ] && set -- "$1" "$(realpath "$2")" "${@:3}"

# state_round_trip CHECKER TARGET DIGEST_COMMAND: writes a non-default state into the session
# Ardour made in $SESSION, reloads and saves it, checks the state came back, and that a second
# save stores exactly the same state.
state_round_trip() {
  local checker="$HERE/$1" target=$2 digest=$3
  "$PY" "$checker" "$target" set
  ardour7-lua "$HERE/resave.lua" "$SESSION" state > "$WORK/resave1.log" 2>&1 || true
  grep -q "^resaved" "$WORK/resave1.log" || { echo "FAIL: Ardour could not reload the session"; cat "$WORK/resave1.log"; exit 1; }
  "$PY" "$checker" "$target" check
  local first second
  first=$("$PY" "$checker" "$target" "$digest")
  ardour7-lua "$HERE/resave.lua" "$SESSION" state > "$WORK/resave2.log" 2>&1 || true
  second=$("$PY" "$checker" "$target" "$digest")
  [ "$first" = "$second" ] || { echo "FAIL: a second save after reload stored a different state ($first / $second)"; exit 1; }
  echo "a second save stored an identical state"
}

# jalv_on_dummy_jack URI: a JACK dummy server at 48 kHz, 512 frames, and jalv with the plug-in on
# it, fed through a FIFO on fd 3; sets JACK_PID, JALV and MIDI (the plug-in's MIDI input port).
jalv_on_dummy_jack() {
  jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 > "$WORK/jackd.log" 2>&1 &
  JACK_PID=$!
  for _ in $(seq 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
  FIFO="$WORK/stdin"; mkfifo "$FIFO"; exec 3<>"$FIFO"   # jalv exits when its stdin closes
  stdbuf -oL jalv -x -n synth "$1" < "$FIFO" > "$WORK/jalv.log" 2>&1 &
  JALV=$!
  for _ in $(seq 200); do jack_lsp "synth:" 2>/dev/null | grep -q . && break; sleep 0.05; done
  MIDI=$(jack_lsp -t "synth:" | paste - - | awk -F'\t' '$NF ~ /midi/ {print $1; exit}')
}

case "$1" in
  lv2-metadata)
    need lv2_validate
    "$3" --list-parameters > "$WORK/params.tsv"
    "$PY" "$HERE/check_lv2_metadata.py" "$2/Halcyra.lv2" "$WORK/params.tsv"
    ;;

  jalv-lv2)
    need jalv; need jackd; need jack_capture
    export LV2_PATH="$2"
    export JACK_DEFAULT_SERVER="halcyra-test-$$"
    "$PY" "$HERE/make_phrase.py" "$WORK/phrase.mid"
    OUT="$WORK/jalv.wav"
    jalv_on_dummy_jack "$URI"
    PORTS=$(jack_lsp -t "synth:" | paste - - | awk -F'\t' '$NF ~ /audio/ && $1 ~ /out/ {print "--port", $1}')
    [ -n "$PORTS" ] && [ -n "$MIDI" ] || { echo "FAIL: jalv did not load $URI"; cat "$WORK/jalv.log"; exit 1; }
    jack_capture -jf -ns -dc -as -b FLOAT $PORTS "$OUT" > "$WORK/capture.log" 2>&1 &
    CAP=$!
    "$PY" -u "$HERE/jack_smf_play.py" "$WORK/phrase.mid" "$MIDI" --freewheel --tail 2 > "$WORK/play.log" 2>&1 &
    PLAY=$!
    for _ in $(seq 200); do jack_lsp | grep -q '^smfplay:out' && jack_lsp | grep -q '^jack_capture' && break; sleep 0.05; done
    sleep 0.3
    jack_freewheel y
    for _ in $(seq 1200); do grep -q '^played' "$WORK/play.log" 2>/dev/null && break; kill -0 $PLAY 2>/dev/null || break; sleep 0.05; done
    jack_freewheel n 2>/dev/null || true
    wait $PLAY; wait $CAP || true
    kill -TERM $JALV 2>/dev/null; wait $JALV 2>/dev/null || true
    exec 3>&-
    cat "$WORK/play.log"
    "$PY" "$HERE/check_audio.py" "$OUT"
    ;;

  jalv-lv2-burst)
    # 2 000 MIDI events in one 512-frame period through jalv, the last a note-on: the bundle's
    # input buffer must hold them all (JUCE's default held about 585, and the note was lost).
    # JACK's own MIDI port buffer at 512 frames holds about 2 700 three-byte events.
    need jalv; need jackd
    export LV2_PATH="$2"
    export JACK_DEFAULT_SERVER="halcyra-burst-$$"
    jalv_on_dummy_jack "$URI"
    OUT=$(jack_lsp -t "synth:" | paste - - | awk -F'\t' '$NF ~ /audio/ && $1 ~ /out/ {print $1; exit}')
    [ -n "$OUT" ] && [ -n "$MIDI" ] || { echo "FAIL: jalv did not load $URI"; cat "$WORK/jalv.log"; exit 1; }
    R=0; "$PY" -u "$HERE/jack_midi_burst.py" "$MIDI" "$OUT" 2000 || R=$?
    kill -TERM $JALV 2>/dev/null; wait $JALV 2>/dev/null || true
    exec 3>&-
    exit $R
    ;;

  standalone-jack)
    # The Standalone on a JACK server (a dummy one: no sound card here), chosen the way a user's
    # saved audio settings choose it; its output ports must appear, connected, while it runs.
    need jackd; need jack_lsp; need xvfb-run
    export JACK_DEFAULT_SERVER="halcyra-sa-$$"
    jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 > "$WORK/jackd.log" 2>&1 &
    JACK_PID=$!
    for _ in $(seq 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
    mkdir -p "$HOME/.config"
    cat > "$HOME/.config/Halcyra.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""
                 audioDeviceRate="48000" audioDeviceBufferSize="512"/>
  </VALUE>
</PROPERTIES>
XML
    xvfb-run -a "$2" > "$WORK/standalone.log" 2>&1 &
    SA=$!
    for _ in $(seq 150); do jack_lsp 2>/dev/null | grep -q '^Halcyra:' && break; sleep 0.1; done
    sleep 1
    jack_lsp -c > "$WORK/ports.txt" 2>&1 || true
    kill -TERM $SA 2>/dev/null; wait $SA 2>/dev/null || true
    pkill -TERM -x Halcyra 2>/dev/null || true   # xvfb-run does not pass the signal on
    OUTS=$(grep -c '^Halcyra:out' "$WORK/ports.txt" || true)
    LINKED=$(awk '/^Halcyra:out/ {p=1; next} /^[^ ]/ {p=0} p && /system:playback/ {n++} END {print n+0}' "$WORK/ports.txt")
    if [ "$OUTS" -ge 2 ] && [ "$LINKED" -ge 2 ]; then
      echo "Standalone on JACK: $OUTS output ports, $LINKED connections to system:playback"
    else
      echo "FAIL: the Standalone did not run on JACK"; cat "$WORK/ports.txt"; tail -20 "$WORK/standalone.log"; exit 1
    fi
    ;;

  ardour-vst3|ardour-lv2)
    need ardour7-lua
    FORMAT="${1#ardour-}"
    "$PY" "$HERE/make_phrase.py" "$WORK/phrase.mid"
    mkdir -p "$HOME/.config/ardour7/export"
    cp "$HERE/float32.preset" "$HOME/.config/ardour7/export/"
    if [ "$FORMAT" = vst3 ]; then
      export VST3_PATH="$2"
      PLUGIN=Halcyra
      LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f "$2/Halcyra.vst3" > "$WORK/scan.log" 2>&1 \
        || { echo "FAIL: Ardour's VST3 scanner rejected the plug-in"; cat "$WORK/scan.log"; exit 1; }
    else
      export LV2_PATH="$2"
      PLUGIN="$URI"
    fi
    # create.lua connects the track to the master bus itself: Ardour does it from a thread of its
    # own, and under load saved the session first, which then exported silence.
    NAME="session"; SESSION="$WORK/$NAME"
    ardour7-lua "$HERE/create.lua" "$SESSION" "$NAME" "$PLUGIN" > "$WORK/create.log" 2>&1 || true
    grep -q "^instrument:.*Halcyra" "$WORK/create.log" || { echo "FAIL: Ardour did not load the $FORMAT plug-in"; cat "$WORK/create.log"; exit 1; }
    "$PY" "$HERE/ardour_add_midi_region.py" "$SESSION" "$NAME" Synth "$WORK/phrase.mid" 3
    ardour7-lua "$HERE/render.lua" "$SESSION" "$NAME" "$WORK/out" "$FORMAT" > "$WORK/render.log" 2>&1 || true
    grep -E "^(export|dsp-stats)" "$WORK/render.log" || true
    grep -q "export ok=true" "$WORK/render.log" || { echo "FAIL: Ardour's export failed"; cat "$WORK/render.log"; exit 1; }
    "$PY" "$HERE/check_audio.py" "$WORK/out/$FORMAT.wav"
    ;;

  ardour-vst3-state)
    # The plug-in's whole state survives saving and reloading an Ardour session, and a second
    # save after a reload stores exactly the same state.
    need ardour7-lua
    export VST3_PATH="$2"
    LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f "$2/Halcyra.vst3" > "$WORK/scan.log" 2>&1 \
      || { echo "FAIL: Ardour's VST3 scanner rejected the plug-in"; cat "$WORK/scan.log"; exit 1; }
    SESSION="$WORK/state"
    ardour7-lua "$HERE/create.lua" "$SESSION" state Halcyra > "$WORK/create.log" 2>&1 || true
    grep -q "^instrument:.*Halcyra" "$WORK/create.log" || { echo "FAIL: Ardour did not load the VST3"; cat "$WORK/create.log"; exit 1; }
    state_round_trip vst3_state.py "$SESSION/state.ardour" chunk
    ;;

  ardour-lv2-state)
    # The same through the LV2: the state survives saving and reloading an Ardour session.
    need ardour7-lua
    export LV2_PATH="$2"
    SESSION="$WORK/state"
    ardour7-lua "$HERE/create.lua" "$SESSION" state "$URI" > "$WORK/create.log" 2>&1 || true
    grep -q "^instrument:.*Halcyra" "$WORK/create.log" || { echo "FAIL: Ardour did not load the LV2"; cat "$WORK/create.log"; exit 1; }
    state_round_trip lv2_state.py "$SESSION" digest
    ;;

  *)
    echo "usage: $0 lv2-metadata|jalv-lv2|jalv-lv2-burst|standalone-jack|ardour-vst3|ardour-lv2|ardour-vst3-state|ardour-lv2-state ..." >&2; exit 2 ;;
esac
