# Helpers for the scripts that drive voqbrush in a real window (sourced, not run).
#
# begin_window_session: a directory of its own ($dir, made the current one and removed at the
#   end), a virtual X server (start_xvfb), SDL's dummy audio device, and at exit the program
#   ($editor, when set) and the server stopped.
# start_xvfb: starts a virtual X server on a display it picks itself (parallel runs never
#   meet) and exports DISPLAY; sets xvfb to its process id and number to a file to remove.
# picture_rect: where the 640x350 picture lies in the window $win (4:3, centred, as large as
#   fits), read from the window's size: sets pw, ph (its size) and rx, ry (its corner).
# cpu_seconds FILE...: the CPU seconds run by the threads whose schedstat files are given (the
#   scheduler's nanoseconds, finer than the clock ticks of /proc/PID/stat).
# cpu_percent PID SECONDS [GOAL]: the share of one core PID uses over the next SECONDS, its
#   ratio to GOAL (the share a program waiting for its user may use: 0.3 % unless given), and
#   how often a second the program's own thread (the process's first) woke up meanwhile.
# settle PID...: waits until the given processes (the program and the X server) have nothing
#   left to do, so that the next step of a script reaches the program in the state the step
#   before left it. Steps still keep their pauses (the program's own waits run in real time);
#   settling adds whatever time a slow or loaded machine takes on top.
#
# For the scripts that drive voqbrush ($voqbrush) as a person would:
# need_x_tools: ends the script with status 77 (skipped) where Xvfb or xdotool is missing.
# start_editor ARGS...: starts voqbrush with ARGS (its output in editor.out) as $editor, finds
#   its window ($win), gives it the focus, lets it settle and places the picture in it.
# s: waits until the editor and the X server have settled (a script with several editors
#   defines its own).
# at X Y: moves the pointer to the window point that the mouse driver reads back as (X, Y).
# press B: button B (1 left, 3 right) down and up, with a pause between.
# click X Y [B]: at X Y, then press B (default 1). tap X Y: at X Y, then press and release sent at
#   once (xdotool's click, as a touchpad's tap). both: both buttons, the right one first (a tool
#   that sees the right one alone ignores it or drops the figure, and then leaves on both).
# item N: clicks menu item N of the first column. typed TEXT: types TEXT and Enter.
# editor_ended WHAT: waits for the editor to end and fails (saying WHAT) unless its status is 0.
# file_holds FILE BYTES: fails unless FILE holds exactly BYTES.

begin_window_session() {
  dir=$(mktemp -d)
  xvfb= number= editor=
  trap end_window_session EXIT
  start_xvfb || return 1
  export SDL_AUDIODRIVER=dummy
  # In a sanitizer build: the X and D-Bus libraries under SDL keep allocations to the end, which
  # the leak checker would report as the program's.
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
  cd "$dir"
}

end_window_session() {
  [ -n "$editor" ] && kill $editor 2>/dev/null || true
  [ -n "$xvfb" ] && kill $xvfb 2>/dev/null || true
  rm -rf "$dir" "$number"
}

start_xvfb() {
  number=$(mktemp)
  Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp 9>"$number" >/dev/null 2>&1 &
  xvfb=$!
  local _
  for _ in $(seq 600); do [ -s "$number" ] && break; sleep 0.05; done
  [ -s "$number" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=:$(head -1 "$number")
  for _ in $(seq 600); do xdotool getmouselocation >/dev/null 2>&1 && return 0; sleep 0.05; done
  echo "Xvfb does not answer on $DISPLAY" >&2
  return 1
}

picture_rect() {
  eval "$(xdotool getwindowgeometry --shell "$win")"
  pw=$WIDTH; ph=$((WIDTH * 3 / 4))
  if [ $ph -gt $HEIGHT ]; then ph=$HEIGHT; pw=$((HEIGHT * 4 / 3)); fi
  rx=$(((WIDTH - pw) / 2)); ry=$(((HEIGHT - ph) / 2))
}

cpu_seconds() { cat "$@" 2>/dev/null | awk '{ s += $1 } END { printf "%.6f", s / 1e9 }'; }

# The times a thread has gone to sleep of its own accord: its wake-ups (being preempted on a
# loaded machine does not count).
switches() { awk '/^voluntary_ctxt_switches/ { s += $2 } END { print s + 0 }' "$1" 2>/dev/null; }

cpu_percent() {
  local c0 c1 w0 w1 goal=${3:-0.3}
  w0=$(switches /proc/"$1"/task/"$1"/status)
  c0=$(cpu_seconds /proc/"$1"/task/*/schedstat)
  sleep "$2"
  c1=$(cpu_seconds /proc/"$1"/task/*/schedstat)
  w1=$(switches /proc/"$1"/task/"$1"/status)
  awk -v a="$c0" -v b="$c1" -v s="$2" -v g="$goal" -v w="$((w1 - w0))" 'BEGIN {
    p = 100 * (b - a) / s
    printf "%.3f%% of a core, ratio %.2f to %s%%, program thread %.1f wake-ups/s", p, p / g, g, w / s }'
}

# The nanoseconds the threads of the given processes have run or waited to run, all told.
demand() {
  local total=0 p f run wait _
  for p in "$@"; do
    for f in /proc/"$p"/task/*/schedstat; do
      read -r run wait _ 2>/dev/null <"$f" || continue
      total=$((total + run + wait))
    done
  done
  echo $total
}

# Settled: in two spans of 100 ms in a row the processes' threads ran or waited to run for
# under half of the span (a program waiting for input wakes only for its timers; one still at
# work, or kept from the processor by a busy machine, runs or waits the whole span). A program
# that polls without rest (the text tool while it reads keys) never settles: after 3 s the step
# goes on, the program being at work all along and so soon to see it.
settle() {
  local quiet=0 before now start=$SECONDS
  before=$(demand "$@")
  while ((quiet < 2 && SECONDS - start < 3)); do
    sleep 0.1
    now=$(demand "$@")
    if ((now - before < 50000000)); then quiet=$((quiet + 1)); else quiet=0; fi
    before=$now
  done
}

need_x_tools() {
  local tool
  for tool in Xvfb xdotool; do
    command -v $tool >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
}

start_editor() {
  "$voqbrush" "$@" >editor.out 2>&1 &
  editor=$!
  win=$(timeout 120 xdotool search --sync --onlyvisible --name voqbrush | head -1)
  [ -n "$win" ] || { echo "no window"; exit 1; }
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  sleep 1
  s
  picture_rect
}

s() { settle $editor $xvfb; }
at() { xdotool mousemove --window "$win" $((rx + ($1 * pw + 639) / 640)) $((ry + ($2 * ph + 349) / 350)); sleep 0.2; s; }
press() { xdotool mousedown $1; sleep 0.08; s; xdotool mouseup $1; sleep 0.4; s; }
click() { at $1 $2; press ${3:-1}; }
tap() { at $1 $2; xdotool click 1; sleep 0.4; s; }
both() { xdotool mousedown 3 mousedown 1; sleep 0.15; s; xdotool mouseup 1 mouseup 3; sleep 0.5; s; }
item() { click 100 $((14 * $1 + 7)); sleep 0.5; s; }
typed() { xdotool type --delay 60 "$1"; xdotool key Return; sleep 1; s; }

editor_ended() {
  local _
  for _ in $(seq 600); do kill -0 $editor 2>/dev/null || break; sleep 0.1; done
  if kill -0 $editor 2>/dev/null; then echo "the editor did not end ($1)"; cat editor.out; exit 1; fi
  wait $editor || { echo "the editor ended with status $? ($1)"; cat editor.out; exit 1; }
  editor=
}

file_holds() {
  if [ "$(cat "$1" 2>/dev/null; echo .)" != "$2." ]; then
    echo "$1 differs:"; od -c "$1" 2>&1 | head -20; cat editor.out 2>/dev/null; exit 1
  fi
}
