#!/usr/bin/env bash
# Whole runs of voqtool render over many copies of the 32 KB benchmark picture: one process a
# file started by the shell, then one batch with -j 1, -j 4 and the default (one per core).
#   bench/tools/batch_render.sh [BUILD_DIR] [FILES]   (defaults: build, 100)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build}
count=${2:-100}
voqtool=$build/tools/voqtool
work=$(mktemp -d "${TMPDIR:-/tmp}/batch_render_XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 "$here/scripts/make_picture_buffer.py" "$work/picture.voq"
files=()
for ((i = 0; i < count; i++)); do
  cp "$work/picture.voq" "$work/p$i.voq"
  files+=("$work/p$i.voq")
done
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  python3 -c "print($end - $start)"
}
one_by_one() { for f in "${files[@]}"; do "$voqtool" render "$f" -o "$work/one.png"; done; }
printf '%-28s %8s\n' "$count files" "seconds"
printf '%-28s %8.3f\n' "one process a file" "$(seconds one_by_one)"
for jobs in 1 4 default; do
  mkdir -p "$work/out-$jobs"
  opts=(--outdir "$work/out-$jobs")
  [[ $jobs != default ]] && opts+=(-j "$jobs")
  printf '%-28s %8.3f\n' "batch -j $jobs" "$(seconds "$voqtool" render "${files[@]}" "${opts[@]}")"
done
