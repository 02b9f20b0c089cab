#!/usr/bin/env bash
# The renderer on a full disk, a read-only folder and too little memory: each is a message on
# stderr and a non-zero exit, and the folder holds afterwards exactly the files it held before (no
# temporary file, no partial target, an older file of the same name untouched).
# Needs root for small file systems (tmpfs) in a private mount namespace; skipped otherwise.
#   render_failures.sh RENDERER TMPDIR
set -uo pipefail
RENDER=$1
TMP=$2
if [ -z "${HALCYRA_IN_NAMESPACE:-}" ]; then
  if [ "$(id -u)" -ne 0 ] || ! unshare -m --propagation private true 2>/dev/null; then
    echo "SKIPPED: needs root and mount namespaces (unshare -m) for small file systems"
    exit 77
  fi
  exec unshare -m --propagation private env HALCYRA_IN_NAMESPACE=1 "$0" "$@"
fi

failures=0
mkdir -p "$TMP"

# case NAME TMPFS_OPTIONS OLDER_FILE EXPECTED_MESSAGE ULIMIT_KB -- RENDER ARGS (OUT stands for the folder)
case_() {
  local name=$1 options=$2 older=$3 expected=$4 limit=$5; shift 6
  local dir="$TMP/$name"
  mkdir -p "$dir" && umount "$dir" 2>/dev/null
  mount -t tmpfs -o "size=${options%%,*}" tmpfs "$dir" || { echo "FAIL $name: cannot mount a tmpfs"; failures=1; return; }
  [ -n "$older" ] && printf '%s' "$older" > "$dir/out.wav"
  case "$options" in *,ro) mount -o remount,ro "$dir" ;; esac
  local before; before=$(cd "$dir" && find . -type f -exec md5sum {} + | sort)
  local args=("${@//OUT/$dir}")
  ( [ "$limit" != - ] && ulimit -v "$limit"; "$RENDER" "${args[@]}" ) > "$dir.stdout" 2> "$dir.stderr"
  local code=$?
  local after; after=$(cd "$dir" && find . -type f -exec md5sum {} + | sort)
  local ok=1
  [ "$code" -ne 0 ] || { echo "FAIL $name: exit code 0"; ok=0; }
  grep -q -- "$expected" "$dir.stderr" || { echo "FAIL $name: no message '$expected' on stderr:"; cat "$dir.stderr"; ok=0; }
  [ "$before" = "$after" ] || { echo "FAIL $name: the files changed:"; (cd "$dir" && ls -lAR); ok=0; }
  [ $ok -eq 1 ] && echo "ok   $name (exit $code): $(head -c 160 "$dir.stderr")"
  [ $ok -eq 1 ] || failures=1
  umount "$dir"
}

# 9 s of stereo at 48 kHz: 3.5 MB as floats, 1.7 MB as 16 bits; the file systems hold 1 MB.
case_ full_disk        1m     ""             "the disk is full"   - -- --tail 1 -o OUT/out.wav
case_ full_disk_16bit  1m     ""             "the disk is full"   - -- --tail 1 --bits 16 -o OUT/out.wav
case_ full_over_older  1m     "older render" "the disk is full"   - -- --tail 1 -o OUT/out.wav
case_ read_only        1m,ro  ""             "cannot write"       - -- --tail 1 -o OUT/out.wav
# An audition holds one preset's render whole (for its spectrogram): 10 minutes at 384 kHz
# does not fit in 1.5 GB of address space.
case_ out_of_memory    100g   ""             "out of memory"      1500000 -- --audition OUT/aud --allow-large --rate 384000 --bits 16 --tail 600

[ $failures -eq 0 ] && echo "render failures: ok"
exit $failures
