#!/usr/bin/env bash
# Builds the browser's game (the web preset, Debian's emscripten) and packs
# its folder of static files into build/packages/Mirelvon-<version>-web.zip:
# index.html, page.js, page.css, mirelvon.js, mirelvon.wasm and glyphs.bin,
# for any static web server (the .wasm served as application/wasm).
#
# Usage: scripts/package-web.sh
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(sed -n 's/^project(Mirelvon VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no project version in CMakeLists.txt" >&2; exit 1; }
# emscripten's optimiser runs on node and needs Debian's node modules.
export NODE_PATH=/usr/share/nodejs
[ -f build/web/CMakeCache.txt ] || cmake --preset web >/dev/null
cmake --build --preset web --target mirelvon
out=build/packages
mkdir -p "$out"
name=Mirelvon-$version-web
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$name"
for f in index.html page.js page.css mirelvon.js mirelvon.wasm glyphs.bin; do
  cp "build/web/web/$f" "$stage/$name/$f"
done
rm -f "$out/$name.zip"
(cd "$stage" && cmake -E tar cf "$OLDPWD/$out/$name.zip" --format=zip "$name")
gz=0
for f in "$stage/$name"/*; do gz=$((gz + $(gzip -9c "$f" | wc -c))); done
echo "$out/$name.zip ($(stat -c %s "$out/$name.zip") bytes; the page is" \
  "$(du -cb "$stage/$name"/* | tail -n1 | cut -f1) bytes, $gz gzipped)"
