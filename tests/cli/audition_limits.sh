#!/usr/bin/env bash
# The audition weighs its batch before rendering, and writes only whole files:
#   - a 30-minute MIDI file (52 renders, about 36 GB) is refused over the 4 GB cap, creating
#     nothing; --allow-large lifts the cap but never the free space (a 5 GB file system, as root);
#   - a batch larger than a small file system's free space is refused (as root);
#   - a whole run writes no more than it estimated, and removes what a killed run left;
#   - a run killed mid-batch leaves only whole WAVs and PNGs under their own names.
#   audition_limits.sh RENDERER TMPDIR
set -uo pipefail
RENDER=$1
TMP=$2
PY=/usr/bin/python3
failures=0
fail() { echo "FAIL: $*"; failures=1; }
rm -rf "$TMP"; mkdir -p "$TMP"

"$PY" - "$TMP" <<'PY'
import sys, mido
def write(path, notes):
    f = mido.MidiFile(ticks_per_beat=480)   # 120 BPM: 960 ticks a second
    t = mido.MidiTrack(); f.tracks.append(t)
    last = 0
    for on, off in notes:
        t.append(mido.Message('note_on', note=60, velocity=90, time=on - last)); last = on
        t.append(mido.Message('note_off', note=60, velocity=0, time=off - last)); last = off
    f.save(path)
write(f"{sys.argv[1]}/long.mid", [(0, 960), (1793 * 960, 1794 * 960)])   # ends at 1794 s
write(f"{sys.argv[1]}/short.mid", [(0, 96)])                             # a tenth of a second
PY

# refused EXPECTED DIR ARGS...: a non-zero exit, the message on stderr, and no DIR created.
refused() {
  local expected=$1 dir=$2; shift 2
  "$RENDER" --audition "$dir" "$@" > "$TMP/out.txt" 2> "$TMP/err.txt"
  local code=$?
  [ $code -ne 0 ] || fail "accepted: $*"
  grep -q -- "$expected" "$TMP/err.txt" || { fail "no '$expected' for: $*"; cat "$TMP/err.txt"; }
  [ ! -e "$dir" ] || fail "$dir was created"
  echo "refused (exit $code): $(cat "$TMP/err.txt")"
}

refused "more than the 4.0 GB limit: pass --allow-large" "$TMP/cap" "$TMP/long.mid" --tail 5

if [ "$(id -u)" -eq 0 ] && unshare -m --propagation private true 2>/dev/null; then
  unshare -m --propagation private bash -c '
    set -u
    mkdir -p "$1/small" "$1/big"
    mount -t tmpfs -o size=2m tmpfs "$1/small" && mount -t tmpfs -o size=5g tmpfs "$1/big" || exit 1
    for args in "small/aud --rate 8000" "big/aud $1/long.mid --tail 5 --allow-large"; do
      set -- "$1" "$2" $args
      "$2" --audition "$1/$3" "${@:4}" > "$1/ns-out.txt" 2> "$1/ns-err.txt"; code=$?
      echo "refused (exit $code): $(cat "$1/ns-err.txt")"
      [ $code -ne 0 ] && grep -q "are free on the volume of" "$1/ns-err.txt" && [ ! -e "$1/$3" ] || exit 1
    done' sh "$TMP" "$RENDER" || fail "a batch larger than the free space was not refused as it should be"
else
  echo "SKIPPED the free-space cases: they need root and mount namespaces for small file systems"
fi

# whole_files DIR: every visible WAV reads back with every sample its header promises, every
# visible PNG ends with its IEND chunk; prints how many of each.
whole_files() {
  "$PY" - "$1" <<'PY'
import glob, os, sys, soundfile as sf
d = sys.argv[1]
bad = []
wavs, pngs = sorted(glob.glob(f"{d}/*.wav")), sorted(glob.glob(f"{d}/*.png"))
for w in wavs:
    try:
        info = sf.info(w)
        data, _ = sf.read(w)
        if info.frames == 0 or len(data) != info.frames or os.path.getsize(w) != 104 + info.frames * 2 * 4:
            bad.append(w)
    except Exception as e:
        bad.append(f"{w} ({e})")
for p in pngs:
    b = open(p, 'rb').read()
    if not (b.startswith(b'\x89PNG\r\n\x1a\n') and b.endswith(b'IEND\xaeB`\x82')):
        bad.append(p)
print(f"{len(wavs)} wav {len(pngs)} png whole" if not bad else "NOT WHOLE: " + " ".join(bad))
sys.exit(1 if bad else 0)
PY
}

# A whole run: within its estimate, and a leftover of a killed run is gone.
mkdir -p "$TMP/whole"
echo "cut short" > "$TMP/whole/.07-Old-Pad_temp1a2b3c.wav"
"$RENDER" --audition "$TMP/whole" "$TMP/short.mid" --rate 8000 --tail 0.2 > "$TMP/whole.txt" 2>&1 || fail "the small audition failed"
estimate=$(sed -n 's/^auditioning into .*: at most \([0-9]*\) bytes$/\1/p' "$TMP/whole.txt")
written=$(find "$TMP/whole" -type f -printf '%s\n' | awk '{s += $1} END {print s + 0}')
echo "estimated at most $estimate bytes, wrote $written"
[ -n "$estimate" ] && [ "$written" -le "$estimate" ] || fail "wrote $written bytes, more than the estimate '$estimate'"
[ -z "$(find "$TMP/whole" -name '.*')" ] || fail "hidden files are left: $(ls -A "$TMP/whole" | grep '^\.')"
whole_files "$TMP/whole" | grep -q "^52 wav 52 png whole$" || fail "the whole run's files: $(whole_files "$TMP/whole")"

# A killed run: stopped mid-batch, only whole files under their own names.
"$RENDER" --audition "$TMP/killed" "$TMP/short.mid" --rate 48000 --tail 3 > /dev/null 2>&1 &
pid=$!
for _ in $(seq 600); do ls "$TMP/killed"/*.png > /dev/null 2>&1 && break; sleep 0.05; done
sleep 0.3
kill -9 $pid; wait $pid 2>/dev/null
echo "killed after $(ls "$TMP/killed"/*.wav 2>/dev/null | wc -l) renders; $(whole_files "$TMP/killed")"
whole_files "$TMP/killed" > /dev/null || fail "a killed run left a file that is not whole"
[ "$(ls "$TMP/killed"/*.wav 2>/dev/null | wc -l)" -lt 52 ] || fail "the run ended before it could be killed"

[ $failures -eq 0 ] && echo "audition limits: ok"
exit $failures
