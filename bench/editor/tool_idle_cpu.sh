#!/usr/bin/env bash
# CPU use of each shape tool while it waits in a real window over the full 32 KB picture,
# with no rubber band and with one shown, under a virtual X server driven by xdotool.
# Goal: at most 0.3 % of one core for the whole process, audio device open, once the tool has
# been at rest a moment; the ratio printed is the share over the goal, with the program
# thread's wake-ups a second (goal: at most 10). With the rectangle
# tool it also times how long the band takes to follow the pointer on the screen (goal: one
# frame, 16 ms).
# usage: bench/editor/tool_idle_cpu.sh [BUILD_DIR] [SECONDS] [silent]
#   silent: the audio device closed, to tell the tools' share from the audio output's
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${2:-4}
silent=${3:-}
probe=$build/bench/editor/tool_window_probe
for tool in Xvfb xdotool; do
  command -v $tool >/dev/null || { echo "tool_idle_cpu: $tool is not installed"; exit 1; }
done
[ -x "$probe" ] || { echo "tool_idle_cpu: build $probe first"; exit 1; }

source "$(dirname "$0")/../../tests/editor/real_window.sh"
# The server picks a free display itself, so parallel runs never meet.
begin_window_session

# Percent of one core the process uses over $seconds while nothing happens (see real_window.sh),
# after $rest seconds without input.
rest=2.5
measure() { sleep "$rest"; cpu_percent "$1" "$seconds"; }

# The window point that the mouse driver reads back as (x, y), the picture placed by
# picture_rect (real_window.sh).
at() { xdotool mousemove --window "$win" $((rx + ($1 * pw + 639) / 640)) $((ry + ($2 * ph + 349) / 350)); }
click() { xdotool mousedown 1; sleep 0.05; xdotool mouseup 1; }

for tool in points lines rectangle bar bar3d circles ovals; do
  out=$(mktemp)
  "$probe" $tool $silent >"$out" 2>/dev/null &
  pid=$!
  win=$(xdotool search --sync --onlyvisible --name voqbrush | head -1)
  sleep 0.5
  picture_rect
  at 100 100
  sleep 0.5
  printf '%-9s waiting, no band:   %s\n' $tool "$(measure $pid)"
  if [ $tool = points ]; then
    # The left button held still on a point.
    at 120 120; sleep 0.2; xdotool mousedown 1; sleep 0.5
    printf '%-9s button held still: %s\n' $tool "$(measure $pid)"
    xdotool mouseup 1; sleep 0.2
  else
    # The first click places the anchor, corner or centre; resting further on shows the band.
    at 300 175; sleep 0.2; click; sleep 0.2
    at 420 260
    sleep 0.5
    printf '%-9s waiting, band shown: %s\n' $tool "$(measure $pid)"
    if [ $tool = rectangle ] && [ -x "$build/bench/editor/band_latency" ]; then
      printf '%-9s %s\n' $tool "$("$build/bench/editor/band_latency" 40)"
      at 420 260; sleep 0.3
    fi
  fi
  # A click that fixes the figure, so that what it records shows the clicks arrived.
  click; sleep 0.3
  # Both buttons leave every tool (the bars on a second press, held past their half-second
  # wait in case the right button is seen first).
  for _ in 1 2; do
    xdotool mousedown 3 mousedown 1; sleep 0.7; xdotool mouseup 1 mouseup 3; sleep 0.6
  done
  for _ in $(seq 30); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  kill $pid 2>/dev/null && echo "$tool: did not leave on both buttons"
  wait $pid 2>/dev/null || true
  printf '%-9s recorded: %s\n' $tool "$(tr -d '\r\n' <"$out")"
  rm -f "$out"
done
