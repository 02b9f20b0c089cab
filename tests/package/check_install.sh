#!/usr/bin/env bash
# check_install.sh BUILD_DIR install|package
#   install: `cmake --install` into a user's .local prefix and into a system prefix, both in a
#            throw-away folder; every bundle, program and file where hosts and users look.
#   package: `cpack` makes the .deb and the .tar.gz; the .deb's dependencies are worked out and
#            its unpacked tree (dpkg -x) has the system layout.
set -euo pipefail
BUILD=$(realpath "$1")
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
fails=0
expect() { for f in "$@"; do [ -e "$f" ] || { echo "FAIL: missing ${f#$T/}"; fails=$((fails + 1)); }; done; }

system_layout() {   # ROOT: a /usr-like tree
  expect "$1/lib/vst3/Halcyra.vst3/Contents/x86_64-linux/Halcyra.so" \
         "$1/lib/lv2/Halcyra.lv2/manifest.ttl" "$1/lib/lv2/Halcyra.lv2/dsp.ttl" "$1/lib/lv2/Halcyra.lv2/libHalcyra.so" \
         "$1/bin/halcyra" "$1/bin/halcyra-render" "$1/bin/halcyra-motion" \
         "$1/share/applications/halcyra.desktop" "$1/share/doc/halcyra/LICENSE" "$1/share/doc/halcyra/THIRD-PARTY.md" \
         "$1/bin/halcyra-hands" "$1/share/halcyra/hands/page/index.html" "$1/share/halcyra/hands/models/hand_landmarker_lite.task" \
         "$1/share/halcyra/hands/models/hand_landmarker_full.task" "$1/share/halcyra/hands/node_modules/ws/package.json" \
         "$1/share/halcyra/hands/node_modules/@mediapipe/tasks-vision/wasm/vision_wasm_internal.wasm"
  grep -q "units:unit units:hz" "$1/lib/lv2/Halcyra.lv2/dsp.ttl" 2>/dev/null || { echo "FAIL: the installed dsp.ttl has no units"; fails=$((fails + 1)); }
}

case "$2" in
  install)
    cmake --install "$BUILD" --prefix "$T/home/.local" > "$T/user.log"
    expect "$T/home/.vst3/Halcyra.vst3/Contents/x86_64-linux/Halcyra.so" "$T/home/.lv2/Halcyra.lv2/manifest.ttl" \
           "$T/home/.local/bin/halcyra" "$T/home/.local/bin/halcyra-render" "$T/home/.local/bin/halcyra-motion"
    [ ! -e "$T/home/.local/lib/vst3" ] || { echo "FAIL: a user install put plug-ins under .local/lib"; fails=$((fails + 1)); }
    # Installing again over an older bundle leaves none of its files behind.
    touch "$T/home/.lv2/Halcyra.lv2/stale.ttl"
    cmake --install "$BUILD" --prefix "$T/home/.local" > /dev/null
    [ ! -e "$T/home/.lv2/Halcyra.lv2/stale.ttl" ] || { echo "FAIL: a reinstall kept a stale file in the bundle"; fails=$((fails + 1)); }

    cmake --install "$BUILD" --prefix "$T/usr" > "$T/system.log"
    system_layout "$T/usr"
    "$T/usr/bin/halcyra-render" --version | grep -q '^halcyra-render ' || { echo "FAIL: the installed renderer does not run"; fails=$((fails + 1)); }
    # The installed tracker starts from its own files (modules, models) and prints its page.
    "$T/usr/bin/halcyra-hands" --version | grep -q '^halcyra-hands ' || { echo "FAIL: the installed halcyra-hands does not run"; fails=$((fails + 1)); }
    started=$(HALCYRA_HANDS_MOTION_PORT=47999 timeout -s INT 4 "$T/usr/bin/halcyra-hands" --no-browser 2>&1 || true)
    echo "$started" | grep -q 'http://127.0.0.1:[0-9]*/#token=' || { echo "FAIL: the installed halcyra-hands did not start: $started"; fails=$((fails + 1)); }
    ;;

  package)
    command -v dpkg-shlibdeps >/dev/null || { echo "FAIL: dpkg-shlibdeps missing (run scripts/setup.sh)"; exit 1; }
    (cd "$BUILD" && cpack -G "DEB;TGZ" -B "$T/pkg" > "$T/cpack.log" 2>&1) || { echo "FAIL: cpack"; tail -20 "$T/cpack.log"; exit 1; }
    DEB=$(ls "$T"/pkg/halcyra_*_amd64.deb 2>/dev/null | head -1)
    TGZ=$(ls "$T"/pkg/halcyra-*.tar.gz 2>/dev/null | head -1)
    [ -n "$DEB" ] && [ -n "$TGZ" ] || { echo "FAIL: no .deb or .tar.gz"; ls "$T/pkg"; exit 1; }
    DEPENDS=$(dpkg-deb -f "$DEB" Depends)
    for lib in libc6 libstdc++6 libfreetype6 libexpat1 libasound2 libx11-6 nodejs; do
      case "$DEPENDS" in *"$lib"*) ;; *) echo "FAIL: Depends lacks $lib: $DEPENDS"; fails=$((fails + 1)) ;; esac
    done
    dpkg -x "$DEB" "$T/root"
    system_layout "$T/root/usr"
    mkdir "$T/tgz" && tar -xzf "$TGZ" -C "$T/tgz"
    system_layout "$(ls -d "$T"/tgz/*/)usr"
    [ $fails -eq 0 ] && echo "$(basename "$DEB") ($(du -k "$DEB" | cut -f1) KB), Depends: $DEPENDS; $(basename "$TGZ")"
    ;;
esac

[ $fails -eq 0 ] && echo "layout ok" || exit 1
