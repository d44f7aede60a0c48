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
source "$(dirname "$0")/real_window.sh"
need_x_tools
# The server picks a free display itself, so parallel runs never meet.
begin_window_session
picture=$'Hi\r\nI#C>1,14:L>10,10,300,200:Z>50,50,150,100:'
printf '%s' "$picture" > in.voq

start_editor
item 1; typed in.voq           # Load
item 4; click 320 175          # Draw screen, then a click back to the menu
item 2; typed copy.voq         # Save under a new name
item 0; click 320 175 3        # Quit, confirmed with the right button
editor_ended "quit"
file_holds copy.voq "$picture"
[ ! -e voqbrush-recovered.voq ] || { echo "a recovery file after a save"; exit 1; }

start_editor in.voq
item 20; click 320 175; xdotool key x; sleep 1; s   # Erase Last command, the picture, then leave
"$wm_delete" "$win"
editor_ended "window closed"
file_holds voqbrush-recovered.voq $'Hi\r\nI#C>1,14:L>10,10,300,200:'
grep -q "voqbrush-recovered.voq" editor.out || { echo "the recovery file was not named"; cat editor.out; exit 1; }
echo "window recovery session: as expected"
