#!/usr/bin/env bash
# Renders every factory preset with two renderers (say, one built from an older commit and one
# from now) in poly, Mirror, mono and arpeggiator mode, from a phrase with the sustain pedal and
# the pitch wheel, and compares the WAV files byte for byte. A change that must leave old sounds
# as they were shows "different: 0".
#   scripts/compare_renders.sh OLD_RENDERER NEW_RENDERER
set -uo pipefail
OLD=$1 NEW=$2
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

/usr/bin/python3 - "$TMP/phrase.mid" <<'PY'
import sys, mido
f = mido.MidiFile(ticks_per_beat=480)
t = mido.MidiTrack(); f.tracks.append(t)
ev = []
def at(beat, msg): ev.append((int(beat * 480), msg))
for n in (48, 60, 64, 67): at(0, mido.Message('note_on', note=n, velocity=90))
at(0.5, mido.Message('control_change', control=64, value=127))
for n in (60, 64, 67): at(1.0, mido.Message('note_off', note=n, velocity=0))
at(1.5, mido.Message('note_on', note=72, velocity=70))
at(2.0, mido.Message('pitchwheel', pitch=2000))
at(2.5, mido.Message('note_off', note=72, velocity=0))
at(3.0, mido.Message('pitchwheel', pitch=0))
at(3.5, mido.Message('control_change', control=64, value=0))
at(4.0, mido.Message('note_off', note=48, velocity=0))
at(4.0, mido.Message('note_on', note=55, velocity=100))
at(5.0, mido.Message('note_off', note=55, velocity=0))
ev.sort(key=lambda e: e[0]); last = 0
for tick, m in ev:
    t.append(m.copy(time=tick - last)); last = tick
f.save(sys.argv[1])
PY

same=0 different=0
for i in $(seq 0 51); do
  for mode in poly mirror mono arp; do
    case $mode in
      poly) extra=() ;;
      mirror) extra=(--set mirrorEnabled=1) ;;
      mono) extra=(--set monoMode=1) ;;
      arp) extra=(--set arpEnabled=1 --bpm 100) ;;
    esac
    rm -f "$TMP/old.wav" "$TMP/new.wav"   # a renderer that fails leaves no file to compare
    "$OLD" --preset "$i" --seed 7 --tail 2 "${extra[@]}" -o "$TMP/old.wav" "$TMP/phrase.mid" >/dev/null 2>&1
    "$NEW" --preset "$i" --seed 7 --tail 2 "${extra[@]}" -o "$TMP/new.wav" "$TMP/phrase.mid" >/dev/null 2>&1
    if cmp -s "$TMP/old.wav" "$TMP/new.wav"; then
      same=$((same + 1))
    else
      different=$((different + 1)); echo "different: preset $i, $mode"
    fi
  done
done
echo "identical: $same, different: $different"
[ "$different" -eq 0 ]
