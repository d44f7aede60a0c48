#!/usr/bin/env bash
# voqbrush in a real window under a virtual X server, driven by xdotool as a person would:
# Load a file, Draw screen, Save it under a new name and Quit with the right button (the copy
# holds the same bytes, status 0); then start it with the file named on the command line, erase
# its last command and close the window as a window manager does (WM_DELETE_WINDOW): the
# recovery file holds the commands left, status 0. Skips (status 77) without Xvfb or xdotool.
# usage: window_recovery_test.sh VOQBRUSH WM_DELETE_WINDOW
set -euo pipefail
voqbrush=$(realpath "$1")
wm_delete=$(realpath "$2")
for tool in Xvfb xdotool; do
  command -v $tool >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

source "$(dirname "$0")/real_window.sh"
# The server picks a free display itself, so parallel runs never meet.
begin_window_session
picture=$'Hi\r\nI#C>1,14:L>10,10,300,200:Z>50,50,150,100:'
printf '%s' "$picture" > in.voq

# Starts the editor with the given arguments and finds its window and where the 640x350
# picture lies in it (4:3, centred, as large as fits).
start() {
  "$voqbrush" "$@" >editor.out 2>&1 &
  editor=$!
  win=$(timeout 120 xdotool search --sync --onlyvisible --name voqbrush | head -1)
  [ -n "$win" ] || { echo "no window"; exit 1; }
  sleep 1
  s
  picture_rect
}
# Each step waits for the editor to be done with the one before (see real_window.sh).
s() { settle $editor $xvfb; }
at() { xdotool mousemove --window "$win" $((rx + ($1 * pw + 639) / 640)) $((ry + ($2 * ph + 349) / 350)); sleep 0.2; s; }
# A press and its release with a pause between (xdotool's click sends both at once).
press() { xdotool mousedown $1; sleep 0.08; s; xdotool mouseup $1; sleep 0.4; s; }
click() { at $1 $2; press ${3:-1}; }
item() { click 100 $((14 * $1 + 7)); sleep 0.5; s; }
typed() { xdotool type --delay 60 "$1"; xdotool key Return; sleep 1; s; }
# Waits for the editor to end and checks its status.
ended() {
  for _ in $(seq 600); do kill -0 $editor 2>/dev/null || break; sleep 0.1; done
  if kill -0 $editor 2>/dev/null; then echo "the editor did not end ($1)"; exit 1; fi
  wait $editor || { echo "the editor ended with status $? ($1)"; cat editor.out; exit 1; }
  editor=
}

start
item 1; typed in.voq           # Load
item 4; click 320 175          # Draw screen, then a click back to the menu
item 2; typed copy.voq         # Save under a new name
item 0; click 320 175 3        # Quit, confirmed with the right button
ended "quit"
if [ "$(cat copy.voq; echo .)" != "$picture." ]; then echo "copy.voq differs:"; od -c copy.voq | head; exit 1; fi
[ ! -e voqbrush-recovered.voq ] || { echo "a recovery file after a save"; exit 1; }

start in.voq
item 20; click 320 175; xdotool key x; sleep 1; s   # Erase Last command, the picture, then leave
"$wm_delete" "$win"
ended "window closed"
expected=$'Hi\r\nI#C>1,14:L>10,10,300,200:'
if [ "$(cat voqbrush-recovered.voq 2>/dev/null; echo .)" != "$expected." ]; then
  echo "voqbrush-recovered.voq differs:"; od -c voqbrush-recovered.voq 2>&1 | head; cat editor.out; exit 1
fi
grep -q "voqbrush-recovered.voq" editor.out || { echo "the recovery file was not named"; cat editor.out; exit 1; }
echo "window recovery session: as expected"
