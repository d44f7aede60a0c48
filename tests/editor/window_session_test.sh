#!/usr/bin/env bash
# The editor in a real window under a virtual X server, driven by xdotool as a person would:
# a line chain, a rectangle and a circle, then Save and Quit; the saved file must hold exactly
# what the tools recorded. Skips (status 77) where Xvfb or xdotool is missing.
# usage: window_session_test.sh VOQBRUSH
set -euo pipefail
voqbrush=$(realpath "$1")
for tool in Xvfb xdotool; do
  command -v $tool >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

source "$(dirname "$0")/real_window.sh"
# The server picks a free display itself, so parallel runs never meet.
begin_window_session
"$voqbrush" >editor.out 2>&1 &
editor=$!
win=$(timeout 120 xdotool search --sync --onlyvisible --name voqbrush | head -1)
[ -n "$win" ] || { echo "no window"; exit 1; }
xdotool windowfocus --sync "$win" 2>/dev/null || true
sleep 1
# Each step waits for the editor to be done with the one before (see real_window.sh).
s() { settle $editor $xvfb; }
s

# Where the picture lies in the window (see real_window.sh), and the window point that the
# mouse driver reads back as (x, y).
picture_rect
at() { xdotool mousemove --window "$win" $((rx + ($1 * pw + 639) / 640)) $((ry + ($2 * ph + 349) / 350)); sleep 0.2; s; }
press() { xdotool mousedown $1; sleep 0.08; s; xdotool mouseup $1; sleep 0.4; s; }
click() { at $1 $2; press ${3:-1}; }
# Both buttons, the right one first: a tool that sees the right one alone ignores it or drops
# the figure, and then leaves on both.
both() { xdotool mousedown 3 mousedown 1; sleep 0.15; s; xdotool mouseup 1 mouseup 3; sleep 0.5; s; }
item() { click 100 $((14 * $1 + 7)); sleep 0.5; s; }

item 6    # Line Drawing
click 100 100; click 200 150; click 300 120; both
item 23   # Rectangle
click 50 50; click 150 100; both
item 21   # Circles
click 500 100; click 530 100; both
item 2    # Save
xdotool type --delay 60 "OUT.VOQ"; xdotool key Return; sleep 1; s
item 0    # Quit, confirmed with the right button
click 320 175 3

for _ in $(seq 600); do kill -0 $editor 2>/dev/null || break; sleep 0.1; done
if kill -0 $editor 2>/dev/null; then echo "the editor did not quit"; exit 1; fi
wait $editor || { echo "the editor ended with status $?"; cat editor.out; exit 1; }
editor=
expected=$'\r\nI#L>100,100,200,150:D>300,120:Z>50,50,150,100:O>500,100,30:'
if [ ! -f OUT.VOQ ]; then echo "no OUT.VOQ saved"; cat editor.out; exit 1; fi
if [ "$(cat OUT.VOQ; echo .)" != "$expected." ]; then
  echo "OUT.VOQ differs:"; od -c OUT.VOQ | head -20; exit 1
fi
echo "window session: OUT.VOQ as expected"
