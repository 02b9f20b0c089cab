#!/usr/bin/env bash
# Set up, build, and run the whole test suite: unit tests, renderer checks, the real plug-in
# binaries in real hosts; then the unit tests and the fuzz targets once more, built with
# AddressSanitizer and UndefinedBehaviorSanitizer (clang) in build-san/.
#   HALCYRA_SKIP_SANITIZERS=1 skips the second build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh

status=0
(cd "${HALCYRA_BUILD_DIR:-build}" && ctest --output-on-failure -j2 "$@") || status=$?

if [ -z "${HALCYRA_SKIP_SANITIZERS:-}" ]; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd .. && pwd)}" CCACHE_NOHASHDIR=1
  SAN_DIR="${HALCYRA_SANITIZE_BUILD_DIR:-build-san}"
  if [ ! -f "$SAN_DIR/build.ninja" ]; then
    CC=clang-14 CXX=clang++-14 cmake -S . -B "$SAN_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DHALCYRA_SANITIZE=ON -DHALCYRA_BUILD_BENCH=OFF
  fi
  cmake --build "$SAN_DIR" --target halcyra_tests halcyra_store_writer halcyra_artwork_opener \
    fuzz_datagram fuzz_state fuzz_preset_file fuzz_midi_file fuzz_motion_log fuzz_artwork fuzz_single_preset
  export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  (cd "$SAN_DIR" && ctest --output-on-failure -j2 "$@") || status=$?
fi
exit $status
