#!/usr/bin/env bash
# CPU use of each shape tool while it waits in a real window over the full 32 KB picture,
# with no rubber band and with one shown, under a virtual X server driven by xdotool.
# Goal: under 3 % of one core; the ratio printed is the share over 3 %. With the rectangle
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

# The server picks a free display itself and writes its number, so parallel runs never meet.
number=$(mktemp)
Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp 9>"$number" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -f "$number"' EXIT
for _ in $(seq 100); do [ -s "$number" ] && break; sleep 0.05; done
[ -s "$number" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=:$(head -1 "$number") SDL_AUDIODRIVER=dummy
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

# CPU seconds the process has used so far: every thread's run time, in nanoseconds from the
# scheduler (finer than the clock ticks of /proc/PID/stat).
cpu_of() { cat /proc/$1/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.6f", s / 1e9 }'; }
# Percent of one core the process uses over $seconds while nothing happens.
measure() {
  local c0 c1
  c0=$(cpu_of "$1")
  sleep "$seconds"
  c1=$(cpu_of "$1")
  awk -v a="$c0" -v b="$c1" -v s="$seconds" 'BEGIN { p = 100 * (b - a) / s; printf "%.2f%% of a core, ratio %.2f", p, p / 3 }'
}

# Where the 640x350 picture lies in the window (4:3, centred, as large as fits), read from the
# window's size, and the window point that the mouse driver reads back as (x, y).
picture_rect() {
  eval "$(xdotool getwindowgeometry --shell "$win")"
  pw=$WIDTH; ph=$((WIDTH * 3 / 4))
  if [ $ph -gt $HEIGHT ]; then ph=$HEIGHT; pw=$((HEIGHT * 4 / 3)); fi
  rx=$(((WIDTH - pw) / 2)); ry=$(((HEIGHT - ph) / 2))
}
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
