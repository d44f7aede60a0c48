#!/usr/bin/env bash
# The chip's speed side by side with the chip of other commits, in one run: the chip library of
# each commit is built in a temporary worktree, render_stream_cpu is built against it and
# against BUILD_DIR's, and all of them render each stream in turn (one process each, the median
# of 3 renders), ROUNDS rounds. Prints the median CPU time of each and the medians of the ratios
# of each commit's time to this build's (above 1: this build is faster).
# usage: bench/opl/compare_chips.sh [-b BUILD_DIR] [-r ROUNDS] [-s SHARED_DIR] COMMIT...
# Streams: the two real songs, long60 and envelopes of the shared folder's opl-ref.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$here/build rounds=9 shared=${VOQ_SHARED_DIR:-$here/../shared}
while getopts b:r:s: opt; do
  case $opt in
    b) build=$OPTARG ;;
    r) rounds=$OPTARG ;;
    s) shared=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
(($#)) || { echo "usage: $0 [-b BUILD_DIR] [-r ROUNDS] [-s SHARED_DIR] COMMIT..." >&2; exit 2; }
build=$(cd "$build" && pwd)
[ -f "$build/libpc_platform.a" ] || { echo "compare_chips: build $build first" >&2; exit 1; }
ref=$shared/opl-ref
[ -d "$ref" ] || { echo "compare_chips: $ref not found (give the shared folder with -s)" >&2; exit 1; }
work=$(mktemp -d)
trap 'for w in "$work"/src-*; do [ -d "$w" ] && git -C "$here" worktree remove --force "$w"; done; rm -rf "$work"' EXIT

# One program per chip: this build's, then each commit's.
cxx() { "${CXX:-c++}" -O2 -std=c++20 -I"$1" "$here/bench/opl/render_stream_cpu.cpp" "$2" -o "$3"; }
cxx "$here" "$build/libpc_platform.a" "$work/this"
names=()
for commit in "$@"; do
  n=${#names[@]}
  git -C "$here" worktree add --detach -q "$work/src-$n" "$commit"
  cmake -S "$work/src-$n" -B "$work/build-$n" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$work/build-$n" -j6 --target pc_platform >/dev/null
  cxx "$work/src-$n" "$work/build-$n/libpc_platform.a" "$work/chip-$n"
  names+=("$commit")
done

for stream in songs/COVERUP songs/FALCON3 streams/long60 streams/envelopes; do
  file=$ref/$stream.bin
  [ -f "$file" ] || { echo "compare_chips: $file not found" >&2; continue; }
  for ((round = 0; round < rounds; round++)); do
    line=$("$work/this" "$file" 3)
    for ((n = 0; n < ${#names[@]}; n++)); do line+=" $("$work/chip-$n" "$file" 3)"; done
    echo "$line"
  done | python3 -c '
import statistics, sys
name, commits = sys.argv[1], sys.argv[2:]
rows = [list(map(float, line.split())) for line in sys.stdin]
this = [r[0] for r in rows]
parts = ["%-9s this build %.1f ms" % (name, statistics.median(this))]
for n, commit in enumerate(commits):
    theirs = [r[n + 1] for r in rows]
    ratio = statistics.median(t / o for t, o in zip(theirs, this))
    parts.append("%s %.1f ms (%.3fx)" % (commit, statistics.median(theirs), ratio))
print(" | ".join(parts))' "$(basename "$stream")" "${names[@]}"
done
