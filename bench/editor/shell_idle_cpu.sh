#!/usr/bin/env bash
# voqbrush's own CPU use while it waits in a real window under a virtual X server, with the
# audio device open: at the main menu, at the typed prompts (Load's file name, a number), at a
# chooser (a colour to click), at a question answered with a button, in the Draw screen wait,
# and in the quit wait for a playing song. Goal: at most 0.3 % of one core for the whole
# process in every wait where nothing sounds, 1.5 % in the quit wait while the song plays; the
# ratio printed is the share over the goal. Beside it: the share of the program's own thread
# and how often that thread woke up (goal: at most 10 times a second at rest).
# usage: bench/editor/shell_idle_cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${2:-4}
# Seconds without input before a wait counts as at rest (the window's idle waits lengthen over
# the first two).
rest=2.5
voqbrush=$build/editor/voqbrush
for tool in Xvfb xdotool python3; do
  command -v $tool >/dev/null || { echo "shell_idle_cpu: $tool is not installed"; exit 1; }
done
[ -x "$voqbrush" ] || { echo "shell_idle_cpu: build $voqbrush first"; exit 1; }

source "$(dirname "$0")/../../tests/editor/real_window.sh"
begin_window_session

# A song for the quit wait: an 'N' command loading and playing a register stream at 100 ticks
# a second that holds a note for 60 seconds.
python3 - "song.voq" <<'PY'
import struct, sys
recs = [(0x20, 0x21), (0x23, 0x21), (0x40, 0x3F), (0x43, 0), (0x60, 0xF0), (0x63, 0xF0),
        (0x80, 0x0F), (0x83, 0x0F), (0xC0, 0), (0xA0, 0x44), (0xB0, 0x32), (255, 6000),
        (0xB0, 0x12), (255, 1)]
stream = struct.pack("<H", 11932) + b"".join(struct.pack("<BH", r, v) for r, v in recs) + b"\xff"
open(sys.argv[1], "wb").write(b"\r\nI#N>1,0,%d," % len(stream) + stream)
PY

# The share of a core the whole process uses over $seconds (every thread, see real_window.sh),
# and that of its main thread, once the program has been at rest (no input) for a while.
measure() {
  local m0 m1 whole
  sleep "$rest"
  m0=$(cpu_seconds "/proc/$editor/task/$editor/schedstat")
  whole=$(cpu_percent $editor "$seconds" "${1:-0.3}")
  m1=$(cpu_seconds "/proc/$editor/task/$editor/schedstat")
  awk -v c="$m0" -v d="$m1" -v s="$seconds" -v w="$whole" 'BEGIN {
    printf "%s (program thread %.3f%% of a core)", w, 100 * (d - c) / s }'
}
at() { xdotool mousemove --window "$win" $((rx + ($1 * pw + 639) / 640)) $((ry + ($2 * ph + 349) / 350)); sleep 0.2; }
click() { at $1 $2; xdotool mousedown ${3:-1}; sleep 0.08; xdotool mouseup ${3:-1}; sleep 0.5; }

"$voqbrush" >editor.out 2>&1 &
editor=$!
win=$(timeout 20 xdotool search --sync --onlyvisible --name voqbrush | head -1)
sleep 1
picture_rect
at 300 300
printf 'at the menu:            %s\n' "$(measure)"
click 100 217  # Sound effects: the prompt for a number
printf 'at a number prompt:     %s\n' "$(measure)"
xdotool type --delay 60 1; xdotool key Return; sleep 1  # the effect plays
xdotool type --delay 60 q; xdotool key Return; sleep 0.5
click 100 105  # Operation Color: the colours to click
printf 'at the colour swatches: %s\n' "$(measure)"
click 320 175  # a colour; then the chooser of numbered boxes
printf 'at a numbered chooser:  %s\n' "$(measure)"
xdotool key Escape; sleep 0.5  # a key picks box 0
click 100 189  # Hollows: a question answered with a mouse button
printf 'at a button question:   %s\n' "$(measure)"
click 320 175 3
click 100 63   # Draw screen: the buffer replayed, then the wait for a key or click
printf 'in the Draw screen wait:%s\n' "$(measure)"
xdotool key Escape; sleep 0.5
click 100 21   # Load: the prompt for the file name
printf 'at the Load prompt:     %s\n' "$(measure)"
xdotool type --delay 60 song.voq; xdotool key Return; sleep 1
click 100 63   # Draw screen: the song starts
click 320 175
click 100 7    # Quit, confirmed with the right button: the wait for the song
click 320 175 3
kill -0 "$editor" 2>/dev/null || { echo "voqbrush ended before its song did"; exit 1; }
printf 'in the quit wait:       %s\n' "$(measure 1.5)"
