#!/usr/bin/env bash
# How much faster than it plays `voqtool record` makes its files: the 32 KB picture read at
# 9600 bits a second (about 34 s of replay and the 2 s hold) into WebM, MP4 and GIF, each
# timed over a few runs (the median counts), against the replay's own length; the files'
# sizes. Goal for WebM: at least 15 times faster than it plays.
# usage: bench/tools/record_speed.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build}
runs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/scripts/make_picture_buffer.py" "$work/picture.voq"
for kind in webm mp4 gif; do
  times=()
  for _ in $(seq "$runs"); do
    start=$(date +%s.%N)
    "$build/tools/voqtool" record "$work/picture.voq" -o "$work/picture.$kind" --baud 9600 >"$work/out" 2>&1
    end=$(date +%s.%N)
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')")
  done
  median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }')
  # "OUT: 36.17 s, 7535678 bytes"
  length=$(awk '{ print $(NF - 3) }' "$work/out")
  size=$(awk '{ print $(NF - 1) }' "$work/out")
  awk -v k="$kind" -v m="$median" -v l="$length" -v s="$size" -v runs="$runs" \
    'BEGIN { printf "%-4s  %6.2f s of video in %5.2f s (median of %d): %5.1fx faster than it plays, %8d bytes\n", k, l, m, runs, l / m, s }'
done
