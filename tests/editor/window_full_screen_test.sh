#!/usr/bin/env bash
# voqbrush in a real window under a virtual X server without a window manager: Alt+Enter makes
# the window fill the screen and Alt+Enter again gives it back its size, and in both the
# picture fills the window and the pointer lands where it points (a line drawn and saved in
# each). Skips (status 77) without Xvfb or xdotool.
# usage: window_full_screen_test.sh VOQBRUSH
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
sleep 1
s() { settle $editor $xvfb; }
s
at() { xdotool mousemove --window "$win" $((rx + ($1 * pw + 639) / 640)) $((ry + ($2 * ph + 349) / 350)); sleep 0.2; s; }
press() { xdotool mousedown $1; sleep 0.08; s; xdotool mouseup $1; sleep 0.4; s; }
click() { at $1 $2; press ${3:-1}; }
both() { xdotool mousedown 3 mousedown 1; sleep 0.15; s; xdotool mouseup 1 mouseup 3; sleep 0.5; s; }
size() { eval "$(xdotool getwindowgeometry --shell "$win")"; echo "${WIDTH}x${HEIGHT}"; }
full_screen() { xdotool windowfocus "$win" 2>/dev/null || true; xdotool key alt+Return; sleep 1; s; picture_rect; }
# A line, saved under the name given.
line_and_save() {
  click 100 91; click $1 $2; click $3 $4; both
  click 100 35; xdotool type --delay 60 "$5"; xdotool key Return; sleep 1; s
}

xdotool windowsize --sync "$win" 800 600; sleep 0.5; s
screen=$(xdotool getdisplaygeometry | tr ' ' x)
full_screen
[ "$(size)" = "$screen" ] || { echo "Alt+Enter: the window is $(size), not the screen's $screen"; exit 1; }
line_and_save 100 100 200 150 FULL.VOQ
full_screen
[ "$(size)" = "800x600" ] || { echo "Alt+Enter again: the window is $(size), not 800x600"; exit 1; }
line_and_save 300 200 400 250 BACK.VOQ
click 100 7; click 320 175 3

for _ in $(seq 600); do kill -0 $editor 2>/dev/null || break; sleep 0.1; done
if kill -0 $editor 2>/dev/null; then echo "the editor did not quit"; cat editor.out; exit 1; fi
wait $editor || { echo "the editor ended with status $?"; cat editor.out; exit 1; }
editor=
full=$'\r\nI#L>100,100,200,150:'
back="$full"$'L>300,200,400,250:'
for f in FULL BACK; do
  expected=$([ $f = FULL ] && printf '%s' "$full" || printf '%s' "$back"; echo .)
  if [ "$(cat $f.VOQ 2>/dev/null; echo .)" != "$expected" ]; then
    echo "$f.VOQ differs:"; od -c $f.VOQ 2>&1 | head -5; cat editor.out; exit 1
  fi
done
echo "window full screen: the picture and the pointer fill the window both ways"
