#!/usr/bin/env bash
# voqbrush in a real window under a virtual X server, driven by xdotool: "Write plotted Text",
# a typed text placed with a click, both buttons to leave, Save, Quit with the right button.
# Prints the saved file's bytes on standard output; exit 77 when Xvfb or xdotool is missing.
# usage: text_window_run.sh VOQBRUSH WORKDIR
set -euo pipefail
voqbrush=$1
work=$2
for tool in Xvfb xdotool; do
  command -v $tool >/dev/null || { echo "text_window_run: $tool is not installed" >&2; exit 77; }
done
source "$(dirname "$0")/real_window.sh"
xvfb= number= pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$xvfb" ] && kill $xvfb 2>/dev/null || true
  rm -f "$number"
}
trap cleanup EXIT
# The server picks a free display itself, so parallel runs never meet.
start_xvfb
export SDL_AUDIODRIVER=dummy

cd "$work"
# Under AddressSanitizer: the libraries a window brings in (D-Bus, the X and GL drivers that
# SDL loads) keep allocations until the process ends; the leak check is the headless tests'.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
"$voqbrush" >/dev/null 2>voqbrush.err &
pid=$!
win=$(timeout 120 xdotool search --sync --onlyvisible --name voqbrush | head -1)
[ -n "$win" ] || { echo "text_window_run: no window" >&2; exit 1; }
xdotool windowfocus --sync "$win" 2>/dev/null || true
sleep 1
# Each step waits for the editor to be done with the one before (see real_window.sh).
s() { settle $pid $xvfb; }
s
# Where the 4:3 picture lies in the window, and a point of the 640x350 screen in it.
eval "$(xdotool getwindowgeometry --shell "$win")"
if [ $((WIDTH * 3)) -gt $((HEIGHT * 4)) ]; then ph=$HEIGHT; pw=$((HEIGHT * 4 / 3)); else pw=$WIDTH; ph=$((WIDTH * 3 / 4)); fi
px=$(((WIDTH - pw) / 2)); py=$(((HEIGHT - ph) / 2))
at() { xdotool mousemove --window "$win" $((px + ($1 * 2 + 1) * pw / 1280)) $((py + ($2 * 2 + 1) * ph / 700)); sleep 0.2; s; }
# Press and release with a pause between them, so that the polling program sees the press.
click() { xdotool mousedown "${1:-1}"; sleep 0.15; s; xdotool mouseup "${1:-1}"; sleep 0.4; s; }

at 300 21; click              # "Write plotted Text"
sleep 0.5; s
at 50 50; click               # the press that starts the tool
xdotool type --delay 120 "Hi"
sleep 0.3; s
at 150 80; at 180 95; at 200 100
click                         # placed at (200, 100)
xdotool mousedown 1 mousedown 3; sleep 0.2; s; xdotool mouseup 1 mouseup 3; sleep 0.6; s
at 100 35; click              # "Save"
xdotool type --delay 80 "OUT.VOQ"
xdotool key Return
sleep 0.8; s
at 100 7; click               # "Quit VOQ BRUSH"
at 320 175; click 3           # confirmed with the right button
for _ in $(seq 600); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
status=0
wait $pid || status=$?
pid=
if [ $status -ne 0 ]; then
  echo "text_window_run: voqbrush ended with status $status" >&2
  tail -40 voqbrush.err >&2
  exit 1
fi
cat OUT.VOQ
