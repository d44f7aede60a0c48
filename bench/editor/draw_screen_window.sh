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
for tool in Xvfb xdotool; do
  command -v $tool >/dev/null || { echo "draw_screen_window: $tool is not installed"; exit 1; }
done
for f in "$voqbrush" "$probe"; do [ -x "$f" ] || { echo "draw_screen_window: build $f first"; exit 1; }; done
[ -f "$picture" ] || { echo "draw_screen_window: build the picture ($picture) first"; exit 1; }

source "$(dirname "$0")/../../tests/editor/real_window.sh"
begin_window_session
"$voqbrush" "$picture" >editor.out 2>&1 &
editor=$!
sleep 2
"$probe" "$rounds"
