#!/usr/bin/env bash
# The editor in a real window under a virtual X server, driven by xdotool as a person would:
# a line chain, a rectangle and a circle, then Save and Quit; the saved file must hold exactly
# what the tools recorded. Skips (status 77) where Xvfb or xdotool is missing.
# usage: window_session_test.sh VOQBRUSH
set -euo pipefail
voqbrush=$(realpath "$1")
source "$(dirname "$0")/real_window.sh"
need_x_tools
# The server picks a free display itself, so parallel runs never meet.
begin_window_session
# Each step waits for the editor to be done with the one before (see real_window.sh).
start_editor

item 6    # Line Drawing
click 100 100; click 200 150; click 300 120; both
item 23   # Rectangle
click 50 50; click 150 100; both
item 21   # Circles
click 500 100; click 530 100; both
item 2    # Save
typed OUT.VOQ
item 0    # Quit, confirmed with the right button
click 320 175 3

editor_ended "quit"
file_holds OUT.VOQ $'\r\nI#L>100,100,200,150:D>300,120:Z>50,50,150,100:O>500,100,30:'
echo "window session: OUT.VOQ as expected"
