#!/usr/bin/env bash
# The Standalone in a virtual X display, photographed after it has settled:
#   scripts/screenshot.sh [OUT.png] [--motion]
# --motion sends both hands' sweep to port 7001 meanwhile, so the motion view shows bars.
# Needs xvfb and imagemagick (scripts/setup.sh installs both); runs with a throw-away HOME.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/standalone.png}"
motion="${2:-}"
standalone="${HALCYRA_BUILD_DIR:-build}/Halcyra_artefacts/Release/Standalone/Halcyra"
[ -x "$standalone" ] || { echo "screenshot: build the Standalone first (scripts/build.sh)" >&2; exit 1; }
command -v Xvfb >/dev/null && command -v import >/dev/null || { echo "screenshot: needs xvfb and imagemagick" >&2; exit 1; }

display=":$((90 + RANDOM % 100))"
export HOME="$(mktemp -d)"
Xvfb "$display" -screen 0 1700x1000x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $app $xvfb 2>/dev/null || true; [ -n "${sender:-}" ] && kill $sender 2>/dev/null || true' EXIT
sleep 1
DISPLAY="$display" "$standalone" >/dev/null 2>&1 &
app=$!
if [ "$motion" = "--motion" ]; then
  "${HALCYRA_BUILD_DIR:-build}/tools/halcyra-motion" sweep --rate 30 --seconds 20 >/dev/null &
  sender=$!
fi
sleep 6
DISPLAY="$display" import -window root "$out"
echo "wrote $out"
