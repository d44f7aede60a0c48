#!/usr/bin/env bash
# Builds the viewer page with Debian's emscripten into BUILD_DIR/site (index.html, its script,
# the sound worklet and the module) with its example files, made by the project's own tools:
# a folder that any static web server can serve.
#   web/build.sh [BUILD_DIR]     (default: build-web beside this folder)
# VOQTOOL names a native voqtool to make the examples with; without it one is built in
# BUILD_DIR/native.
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
jobs=${WEB_BUILD_JOBS:-$(nproc)}
voqtool=${VOQTOOL:-}
if [[ -z $voqtool ]]; then
  cmake -S "$here" -B "$build/native" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build/native" -j"$jobs" --target voqtool >/dev/null
  voqtool=$build/native/tools/voqtool
fi
emcmake cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$jobs" --target voqweb voqedit
"$here/web/examples/make_examples.sh" "$voqtool" "$build/site/examples"
echo "$build/site"
