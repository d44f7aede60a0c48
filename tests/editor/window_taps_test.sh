#!/usr/bin/env bash
# voqbrush in a real window under a virtual X server: clicks whose press and release arrive
# together (xdotool's click, a touchpad tap) are clicks in Line Drawing; in ARC, both buttons
# in the angle phase cancel that arc and the tool goes on (the next click arms it again). The
# saved file must hold exactly what was drawn. Skips (status 77) without Xvfb or xdotool.
# usage: window_taps_test.sh VOQBRUSH
set -euo pipefail
voqbrush=$(realpath "$1")
source "$(dirname "$0")/real_window.sh"
need_x_tools
begin_window_session
start_editor

click 100 91                              # Line Drawing
tap 50 50; tap 100 150; tap 150 50; both
click 300 49                              # ARC
click 20 20; click 100 80; click 130 80   # arm, centre, radius
at 200 80; both                           # both buttons in the angle phase: no arc
click 20 20; click 200 90; click 210 90   # armed again, the next arc
click 70 90; both                         # its angle; both buttons when idle leave
item 2; typed OUT.VOQ                     # Save
item 0; click 320 175 3                   # Quit, confirmed with the right button

editor_ended "quit"
file_holds OUT.VOQ $'\r\nI#L>50,50,100,150:D>150,50:K>200,90,10,70,90:'
echo "window taps session: OUT.VOQ as expected"
