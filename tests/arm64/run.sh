#!/usr/bin/env bash
# Cross-compiles the voice engine and its exactness tests for arm64 and runs them under QEMU.
# An emulated run says the code builds and computes the same sound there; its speed means nothing.
#   tests/arm64/run.sh BUILD_DIR
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$1
for tool in aarch64-linux-gnu-g++ qemu-aarch64; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool missing (run scripts/setup.sh)"; exit 1; }
done
[ -e /usr/lib/aarch64-linux-gnu/libz.so ] || { echo "FAIL: zlib1g-dev:arm64 missing (run scripts/setup.sh)"; exit 1; }
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$HERE" -B "$BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$HERE/aarch64-toolchain.cmake" > "$BUILD.configure.log" 2>&1 \
    || { echo "FAIL: configure"; tail -20 "$BUILD.configure.log"; exit 1; }
fi
cmake --build "$BUILD" --target halcyra_arm64_tests > "$BUILD.build.log" 2>&1 || { echo "FAIL: build"; grep -m20 -E "error|Error" "$BUILD.build.log"; exit 1; }
aarch64-linux-gnu-readelf -h "$BUILD/halcyra_arm64_tests" | grep -q AArch64 || { echo "FAIL: not an arm64 binary"; exit 1; }
qemu-aarch64 -L /usr/aarch64-linux-gnu "$BUILD/halcyra_arm64_tests" --gtest_brief=1 "${@:2}"
