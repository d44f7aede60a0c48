#!/usr/bin/env bash
# Several voqbrush windows on one virtual X server, all with unsaved commands, when the server
# ends (as at a logout): each editor keeps its commands in a recovery file of its own in the
# shared directory, named on its standard error, and ends with status 0. Skips (status 77)
# without Xvfb or xdotool.
# usage: window_logout_test.sh VOQBRUSH
set -euo pipefail
voqbrush=$(realpath "$1")
source "$(dirname "$0")/real_window.sh"
need_x_tools
begin_window_session
editors=4
picture=$'Hi\r\nI#C>1,14:L>10,10,300,200:Z>50,50,150,100:'
expected=$'Hi\r\nI#C>1,14:L>10,10,300,200:'
printf '%s' "$picture" > in.voq
mkdir home
pids=()
end_editors() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; end_window_session; }
trap end_editors EXIT

# Each step waits for every editor and the X server to settle.
s() { settle "${pids[@]}" $xvfb; }

for k in $(seq $editors); do
  HOME=$dir/home "$voqbrush" in.voq >editor$k.out 2>&1 &
  pids+=($!)
  win=
  for _ in $(seq 600); do
    win=$(xdotool search --onlyvisible --pid ${pids[-1]} 2>/dev/null | head -1) && [ -n "$win" ] && break
    sleep 0.1
  done
  if [ -z "$win" ]; then
    echo "no window for editor $k"; cat editor$k.out
    ps -o pid,stat,etime,time,wchan:30,args -p ${pids[-1]} || echo "editor $k is not running"
    for w in $(xdotool search --name voqbrush 2>/dev/null); do echo "window $w of process $(xdotool getwindowpid $w 2>&1)"; done
    exit 1
  fi
  # Side by side, so that each one's own picture takes its clicks.
  xdotool windowsize --sync "$win" 640 480 2>/dev/null || true
  xdotool windowmove --sync "$win" $(((k - 1) % 2 * 640)) $(((k - 1) / 2 * 512)) 2>/dev/null || true
  sleep 1
  s
  picture_rect
  click 100 287   # Erase Last command: the last command goes at once
done

kill $xvfb
xvfb=
for k in $(seq $editors); do
  status=0
  timeout 60 tail --pid=${pids[k - 1]} -f /dev/null || true
  wait ${pids[k - 1]} || status=$?
  [ $status -eq 0 ] || { echo "editor $k ended with status $status"; cat editor$k.out; exit 1; }
done
pids=()
named=$(cat editor*.out | sed -n 's/^voqbrush: unsaved commands written to //p' | sort -u)
if [ $(echo "$named" | grep -c .) -ne $editors ]; then
  echo "not $editors recovery files named:"; cat editor*.out; ls -la; exit 1
fi
for name in $named; do file_holds "$name" "$expected"; done
[ -z "$(ls home)" ] || { echo "a recovery file went home"; exit 1; }
echo "window logout: $editors recovery files, one each"
