#!/usr/bin/env bash
# voqbrush in a real window under a virtual X server without a window manager: Alt+Enter makes
# the window fill the screen and Alt+Enter again gives it back its size, and in both the
# picture fills the window and the pointer lands where it points (a line drawn and saved in
# each). Skips (status 77) without Xvfb or xdotool.
# usage: window_full_screen_test.sh VOQBRUSH
set -euo pipefail
voqbrush=$(realpath "$1")
source "$(dirname "$0")/real_window.sh"
need_x_tools
begin_window_session
start_editor

size() { eval "$(xdotool getwindowgeometry --shell "$win")"; echo "${WIDTH}x${HEIGHT}"; }
full_screen() { xdotool windowfocus "$win" 2>/dev/null || true; xdotool key alt+Return; sleep 1; s; picture_rect; }
# A line from (X1, Y1) to (X2, Y2), then the buffer saved under NAME.
line_and_save() {
  item 6; click $1 $2; click $3 $4; both
  item 2; typed "$5"
}

xdotool windowsize --sync "$win" 800 600; sleep 0.5; s
screen=$(xdotool getdisplaygeometry | tr ' ' x)
full_screen
[ "$(size)" = "$screen" ] || { echo "Alt+Enter: the window is $(size), not the screen's $screen"; exit 1; }
line_and_save 100 100 200 150 FULL.VOQ
full_screen
[ "$(size)" = "800x600" ] || { echo "Alt+Enter again: the window is $(size), not 800x600"; exit 1; }
line_and_save 300 200 400 250 BACK.VOQ
item 0; click 320 175 3

editor_ended "quit"
file_holds FULL.VOQ $'\r\nI#L>100,100,200,150:'
file_holds BACK.VOQ $'\r\nI#L>100,100,200,150:L>300,200,400,250:'
echo "window full screen: the picture and the pointer fill the window both ways"
