#!/usr/bin/env bash
# "Draw screen" over the full 32 KB picture in a real window under a virtual X server: the
# time from the release of the click to the whole picture in the window, as draw_screen_latency
# sees it through Xlib. Goal: one frame, 16 ms.
# usage: bench/editor/draw_screen_window.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
rounds=${2:-10}
voqbrush=$build/editor/voqbrush
probe=$build/bench/editor/draw_screen_latency
picture=$build/bench/editor/picture.voq
command -v Xvfb >/dev/null || { echo "draw_screen_window: Xvfb is not installed"; exit 1; }
for f in "$voqbrush" "$probe"; do [ -x "$f" ] || { echo "draw_screen_window: build $f first"; exit 1; }; done
[ -f "$picture" ] || { echo "draw_screen_window: build the picture ($picture) first"; exit 1; }

dir=$(mktemp -d)
number=$(mktemp)
Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp 9>"$number" >/dev/null 2>&1 &
xvfb=$!
editor=
trap '[ -n "$editor" ] && kill $editor 2>/dev/null; kill $xvfb 2>/dev/null || true; rm -rf "$dir" "$number"' EXIT
for _ in $(seq 100); do [ -s "$number" ] && break; sleep 0.05; done
[ -s "$number" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=:$(head -1 "$number") SDL_AUDIODRIVER=dummy
cd "$dir"
"$voqbrush" "$picture" >editor.out 2>&1 &
editor=$!
sleep 2
"$probe" "$rounds"
