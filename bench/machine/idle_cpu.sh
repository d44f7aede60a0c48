#!/usr/bin/env bash
# Idle CPU of a program polling the mouse in a real window, under a virtual X server.
# usage: bench/machine/idle_cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=${1:-build}
seconds=${2:-5}
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bench/machine/idle_window_probe" "$seconds"
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bench/machine/idle_window_probe" "$seconds" silent
