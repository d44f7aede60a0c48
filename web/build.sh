#!/usr/bin/env bash
# Builds the viewer page with Debian's emscripten into BUILD_DIR/site (index.html, its script,
# the sound worklet and the module): a folder that any static web server can serve.
#   web/build.sh [BUILD_DIR]     (default: build-web beside this folder)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-web}
# Emscripten's optimiser runs on node and needs Debian's node modules (acorn); a node that is
# not Debian's own does not look there by itself.
for dir in /usr/share/nodejs /usr/lib/nodejs; do
  if [[ -d $dir/acorn ]]; then
    export NODE_PATH=$dir${NODE_PATH:+:$NODE_PATH}
    break
  fi
done
emcmake cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target voqweb
echo "$build/site"
