#!/usr/bin/env bash
# Idle CPU of `voqtool view` once its picture is drawn and it waits for a key, in a window on
# a virtual X server: the share of one core over a few seconds, against a goal of 0.3 % (a program at rest).
# usage: bench/machine/view_idle_cpu.sh [BUILD_DIR] [FILE.voq] [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build}
file=${2:-$here/fuzz/corpus/shapes.voq}
seconds=${3:-5}
Xvfb -displayfd 4 -screen 0 1280x1024x24 -nolisten tcp -noreset 4>/tmp/view_idle_cpu.$$ >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -f /tmp/view_idle_cpu.$$' EXIT
for _ in $(seq 50); do [[ -s /tmp/view_idle_cpu.$$ ]] && break; sleep 0.1; done
display=:$(head -1 /tmp/view_idle_cpu.$$)
DISPLAY=$display SDL_AUDIODRIVER=dummy "$build/tools/voqtool" view "$file" &
view=$!
sleep 2  # the replay done, the program waiting for a key
ticks() { awk '{print $14 + $15}' "/proc/$view/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks)
sleep "$seconds"
t1=$(ticks)
kill -TERM $view
wait $view || true
awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$seconds" \
  'BEGIN { p = 100 * d / hz / s; printf "voqtool view waiting for a key: %.2f%% of one core over %d s; goal 0.3%%: ratio %.2f\n", p, s, p / 0.3 }'
