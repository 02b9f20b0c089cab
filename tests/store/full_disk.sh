#!/usr/bin/env bash
# Saves into small file systems and a read-only one: a save that does not fit must fail, say
# why, and leave the user preset store byte for byte as it was; one that fits must keep it all.
#   full_disk.sh STORE_WRITER
# Needs root and a private mount namespace (to mount tmpfs); otherwise it says so and skips.
set -u
writer=$1

if [ "${2:-}" != "--inside" ]; then
  if [ "$(id -u)" -ne 0 ] || ! unshare --mount --propagation private true 2>/dev/null; then
    echo "SKIP: making small file systems needs root and mount namespaces (unshare --mount)"
    exit 77
  fi
  exec unshare --mount --propagation private bash "$0" "$writer" --inside
fi

work=$(mktemp -d)
trap 'umount "$work/fs" 2>/dev/null; rm -rf "$work"' EXIT
failures=0 passes=0
check() {   # check NAME CONDITION...
  local name=$1; shift
  if "$@"; then passes=$((passes + 1)); else echo "FAIL: $name"; failures=$((failures + 1)); fi
}

# The store a user has: six presets (about 32 kB).
"$writer" "$work/ref" P 6 || { echo "FAIL: could not make the reference store"; exit 1; }
ref="$work/ref/Marrowfen/Halcyra/UserPatches.xml"
echo "store: $(stat -c %s "$ref") bytes"

mkdir -p "$work/fs"
# mount_with_free KB: a fresh tmpfs holding the store, with exactly KB kilobytes left free.
mount_with_free() {
  umount "$work/fs" 2>/dev/null
  mount -t tmpfs -o size=1m tmpfs "$work/fs" || return 1
  mkdir -p "$work/fs/Marrowfen/Halcyra"
  cp "$ref" "$work/fs/Marrowfen/Halcyra/"
  : > "$work/fs/Marrowfen/Halcyra/UserPatches.xml.lock"
  local avail
  avail=$(df -B1 --output=avail "$work/fs" | tail -n 1)
  if [ $((avail - $1 * 1024)) -gt 0 ]; then fallocate -l $((avail - $1 * 1024)) "$work/fs/filler" || return 1; fi
}

store="$work/fs/Marrowfen/Halcyra/UserPatches.xml"
no_temporaries() { ! ls "$work/fs/Marrowfen/Halcyra" | grep -q -e '\.saving-' -e '_temp'; }

# Too little room for the new store beside the old one (it needs about 37 kB more).
for free in 0 4 16 28 32 36; do
  mount_with_free "$free" || { echo "FAIL: cannot mount a tmpfs"; exit 1; }
  out=$("$writer" "$work/fs" Q 1 2>&1); rc=$?
  check "$free kB free: the save reports failure" [ "$rc" -eq 1 ]
  check "$free kB free: it says the disk is full ($out)" grep -q "the disk is full" <<<"$out"
  check "$free kB free: the store is as it was" cmp -s "$ref" "$store"
  check "$free kB free: no temporary file left" no_temporaries
done

# Room enough: everything kept, the new preset added.
mount_with_free 256
"$writer" "$work/fs" Q 1; rc=$?
check "256 kB free: the save succeeds" [ "$rc" -eq 0 ]
check "256 kB free: seven presets" [ "$(grep -o '<Patch ' "$store" | wc -l)" -eq 7 ]

# A read-only file system.
mount_with_free 256
mount -o remount,ro "$work/fs"
out=$("$writer" "$work/fs" Q 1 2>&1); rc=$?
check "read-only: the save reports failure" [ "$rc" -eq 1 ]
check "read-only: it says the folder is not writable ($out)" grep -q "is not writable" <<<"$out"
check "read-only: the store is as it was" cmp -s "$ref" "$store"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
