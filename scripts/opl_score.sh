#!/bin/sh
# Scores our YM3812 against the die-model reference renders: every shared stream and every probe
# is rendered with `voqtool oplrender` and compared by the reference folder's score.py.
# usage: scripts/opl_score.sh [BUILD_DIR] [REF_DIR]
# (defaults: build, and the shared/opl-ref folder beside the checkout or beside its parent)
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
ref=$2
if [ -z "$ref" ]; then
  ref=$here/../shared/opl-ref
  [ -d "$ref" ] || ref=$here/../../shared/opl-ref
fi
tool=$build/tools/voqtool
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
score() {  # name stream.bin reference.wav
  "$tool" oplrender "$2" -o "$out/$1.wav"
  /usr/bin/python3 "$ref/score.py" "$3" "$out/$1.wav" --json | /usr/bin/python3 -c '
import json, sys
r = json.load(sys.stdin)
print("%-12s gain %+.3f dB  spec_cos %.4f  lsd %.2f  env %.3f" % (sys.argv[1], r["gain_db"] or 0, r["spec_cos"], r["lsd_db"], r["env_db"]))' "$1"
}
for s in melody waves envelopes fnum rhythm; do
  score "$s" "$ref/streams/$s.bin" "$ref/ref/$s.wav"
done
for p in "$ref"/probe/*.bin; do
  n=$(basename "$p" .bin)
  score "$n" "$p" "$ref/probe/$n.wav"
done
