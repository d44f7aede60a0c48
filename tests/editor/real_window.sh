# Helpers for the scripts that drive voqbrush in a real window (sourced, not run).
#
# start_xvfb: starts a virtual X server on a display it picks itself (parallel runs never
#   meet) and exports DISPLAY; sets xvfb to its process id and number to a file to remove.
# settle PID...: waits until the given processes (the program and the X server) have nothing
#   left to do, so that the next step of a script reaches the program in the state the step
#   before left it. Steps still keep their pauses (the program's own waits run in real time);
#   settling adds whatever time a slow or loaded machine takes on top.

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
