#!/usr/bin/env bash
# CPU use of the arc tools (idle, armed, radius band, angle band) and the text tool (no text,
# a floating text) while they wait in a real window over the full 32 KB picture, under a
# virtual X server driven by xdotool. Goal: at most 0.3 % of one core for the whole process,
# audio device open, once the tool has been at rest a moment; the ratio printed is the share
# over the goal, with the program thread's wake-ups a second (goal: at most 10).
# usage: bench/editor/arc_text_idle_cpu.sh [BUILD_DIR] [SECONDS] [silent]
#   silent: the audio device closed, to tell the tools' share from the audio output's
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${2:-4}
silent=${3:-}
probe=$build/bench/editor/tool_window_probe
for tool in Xvfb xdotool; do
  command -v $tool >/dev/null || { echo "arc_text_idle_cpu: $tool is not installed"; exit 1; }
done
[ -x "$probe" ] || { echo "arc_text_idle_cpu: build $probe first"; exit 1; }

source "$(dirname "$0")/../../tests/editor/real_window.sh"
# The server picks a free display itself, so parallel runs never meet.
begin_window_session

# Percent of one core the process uses over $seconds while nothing happens (see real_window.sh),
# after $rest seconds without input.
rest=2.5
measure() { sleep "$rest"; cpu_percent "$1" "$seconds"; }
# The window shows the 640x350 picture over all of it.
at() {
  eval "$(xdotool getwindowgeometry --shell "$win")"
  xdotool mousemove --window "$win" $(($1 * WIDTH / 640)) $(($2 * HEIGHT / 350))
}
click() { xdotool mousedown "${1:-1}"; sleep 0.1; xdotool mouseup "${1:-1}"; sleep 0.3; }
leave() {
  xdotool mousedown 1 mousedown 3; sleep 0.1; xdotool mouseup 1 mouseup 3; sleep 0.6
  for _ in $(seq 30); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  kill $pid 2>/dev/null && echo "$1: did not leave on both buttons"
  wait $pid 2>/dev/null || true
}
start() {
  out=$(mktemp)
  "$probe" $1 $silent >"$out" 2>/dev/null &
  pid=$!
  win=$(xdotool search --sync --onlyvisible --name voqbrush | head -1)
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  sleep 0.5
}

for tool in arc ellipticalarc; do
  start $tool
  at 100 100; sleep 0.5
  printf '%-13s idle:         %s\n' $tool "$(measure $pid)"
  click; at 110 100; sleep 0.5
  printf '%-13s armed:        %s\n' $tool "$(measure $pid)"
  at 320 175; sleep 0.2; click; at 420 260; sleep 0.5
  printf '%-13s radius band:  %s\n' $tool "$(measure $pid)"
  click; at 200 100; sleep 0.5
  printf '%-13s angle band:   %s\n' $tool "$(measure $pid)"
  click
  leave $tool
  printf '%-13s recorded: %s\n' $tool "$(tr -d '\r\n' <"$out")"
  rm -f "$out"
done

start text
at 100 100; click; sleep 0.5
printf '%-13s no text:      %s\n' text "$(measure $pid)"
xdotool type --delay 80 "Floating"; at 200 120; sleep 0.5
printf '%-13s floating:     %s\n' text "$(measure $pid)"
click
leave text
printf '%-13s recorded: %s\n' text "$(tr -d '\r\n' <"$out")"
rm -f "$out"
