#!/usr/bin/env bash
# voqbrush in a real window under a virtual X server: clicks whose press and release arrive
# together (xdotool's click, a touchpad tap) are clicks in Line Drawing; in ARC, both buttons
# in the angle phase cancel that arc and the tool goes on (the next click arms it again). The
# saved file must hold exactly what was drawn. Skips (status 77) without Xvfb or xdotool.
# usage: window_taps_test.sh VOQBRUSH
set -euo pipefail
voqbrush=$(realpath "$1")
for tool in Xvfb xdotool; do
  command -v $tool >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

source "$(dirname "$0")/real_window.sh"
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
picture_rect
at() { xdotool mousemove --window "$win" $((rx + ($1 * pw + 639) / 640)) $((ry + ($2 * ph + 349) / 350)); sleep 0.2; s; }
# A press and its release with a pause between.
press() { xdotool mousedown $1; sleep 0.08; s; xdotool mouseup $1; sleep 0.4; s; }
click() { at $1 $2; press ${3:-1}; }
# A press and its release sent at once.
tap() { at $1 $2; xdotool click 1; sleep 0.4; s; }
both() { xdotool mousedown 3 mousedown 1; sleep 0.15; s; xdotool mouseup 1 mouseup 3; sleep 0.5; s; }

click 100 91                              # Line Drawing
tap 50 50; tap 100 150; tap 150 50; both
click 300 49                              # ARC
click 20 20; click 100 80; click 130 80   # arm, centre, radius
at 200 80; both                           # both buttons in the angle phase: no arc
click 20 20; click 200 90; click 210 90   # armed again, the next arc
click 70 90; both                         # its angle; both buttons when idle leave
click 100 35                              # Save
xdotool type --delay 60 "OUT.VOQ"; xdotool key Return; sleep 1; s
click 100 7; click 320 175 3              # Quit, confirmed with the right button

for _ in $(seq 600); do kill -0 $editor 2>/dev/null || break; sleep 0.1; done
if kill -0 $editor 2>/dev/null; then echo "the editor did not quit"; cat editor.out; exit 1; fi
wait $editor || { echo "the editor ended with status $?"; cat editor.out; exit 1; }
editor=
expected=$'\r\nI#L>50,50,100,150:D>150,50:K>200,90,10,70,90:'
if [ ! -f OUT.VOQ ]; then echo "no OUT.VOQ saved"; cat editor.out; exit 1; fi
if [ "$(cat OUT.VOQ; echo .)" != "$expected." ]; then
  echo "OUT.VOQ differs:"; od -c OUT.VOQ | head -20; exit 1
fi
echo "window taps session: OUT.VOQ as expected"
