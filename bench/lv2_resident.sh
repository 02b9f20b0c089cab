#!/usr/bin/env bash
# Resident memory of Halcyra and its peers in a bare LV2 host (lv2_resident.c), with one and with
# eight instances each playing a held chord.
#   bench/lv2_resident.sh [HALCYRA_LV2_DIR]
# HALCYRA_LV2_DIR holds Halcyra.lv2 (default: the Release build's). The peers are ZynAddSubFX
# (zynaddsubfx-lv2) and padthv1 (padthv1-lv2) from Debian, with their default patches; the host
# needs liblilv-dev. padthv1 loads Qt even without its window, so it runs with the offscreen
# platform and that memory counts too.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
LV2_DIR=${1:-$ROOT/build/Halcyra_artefacts/Release/LV2}
for pkg in liblilv-dev zynaddsubfx-lv2 padthv1-lv2; do
  dpkg -s "$pkg" >/dev/null 2>&1 || { echo "lv2_resident.sh: install $pkg first" >&2; exit 2; }
done
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
gcc -O2 -o "$WORK/lv2_resident" "$ROOT/bench/lv2_resident.c" $(pkg-config --cflags --libs lilv-0)
export LV2_PATH="$LV2_DIR:/usr/lib/lv2" QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$WORK"
HALCYRA_URI=$(sed -n 's/^<\(https\?:[^>]*\)>$/\1/p' "$LV2_DIR/Halcyra.lv2/manifest.ttl" | head -n 1)
echo "processor: $(lscpu | sed -n 's/^Model name: *//p')"
for uri in "$HALCYRA_URI" http://zynaddsubfx.sourceforge.net http://padthv1.sourceforge.net/lv2; do
  for n in 1 8; do
    env -u DISPLAY "$WORK/lv2_resident" "$uri" "$n" 2>/dev/null | grep VmRSS
  done
done
