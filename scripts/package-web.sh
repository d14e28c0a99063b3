#!/usr/bin/env bash
# Builds the browser's game (the web preset, Debian's emscripten) and packs
# its folder of static files into build/packages/Mirelvon-<version>-web.zip:
# index.html, page.js, page.css, manifest.webmanifest, worker.js (the
# service worker), icons/, mirelvon.js, mirelvon.wasm and glyphs.bin, for any
# static web server (the .wasm served as application/wasm; a service worker
# runs only over HTTPS or on the loopback).
#
# Usage: scripts/package-web.sh
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
mirelvon_ensure_packages cmake ninja-build emscripten nodejs googletest
version=$(sed -n 's/^project(Mirelvon VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no project version in CMakeLists.txt" >&2; exit 1; }
# emscripten's optimiser runs on node and needs Debian's node modules.
export NODE_PATH=/usr/share/nodejs
[ -f build/web/CMakeCache.txt ] || cmake --preset web >/dev/null
cmake --build --preset web --target mirelvon_web
out=build/packages
mkdir -p "$out"
name=Mirelvon-$version-web
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$name"
cp -r build/web/web/. "$stage/$name/"
rm -f "$out/$name.zip"
(cd "$stage" && cmake -E tar cf "$OLDPWD/$out/$name.zip" --format=zip "$name")
gz=0
for f in $(find "$stage/$name" -type f); do gz=$((gz + $(gzip -9c "$f" | wc -c))); done
echo "$out/$name.zip ($(stat -c %s "$out/$name.zip") bytes; the page is" \
  "$(find "$stage/$name" -type f -printf '%s\n' | awk '{ n += $1 } END { print n }') bytes, $gz gzipped)"
