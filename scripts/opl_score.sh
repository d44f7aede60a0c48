#!/bin/sh
# Scores our YM3812 against the die-model reference renders: every shared stream, every probe and
# the first 20 s of each song (the whole mix and its drums alone) are rendered with
# `voqtool oplrender` and compared by the reference folder's score.py. Each line gives the lag
# score.py aligned the two at: the whole mix, drums and melody alike, lines up at one lag.
# usage: scripts/opl_score.sh [BUILD_DIR] [REF_DIR]
# (defaults: build, and the shared/opl-ref folder beside the checkout or beside its parent)
#
# The writes are placed as the die model had them: 108 master clocks (1.5 samples) apart, the
# first of them 0.2 samples after its wait. The 30.2 us rule of oplrender's default drifts from
# that by 0.14 samples every hundred writes, which moves some writes across a slot's turn
# (a song's opening burst of 512 writes, the long bursts of the waves stream); first-write delays
# from 0.12 to 0.25 samples give the same scores. OPL_SCORE_WRITES="--write-us 30.2" scores
# with the default placement instead.
set -e
writes=${OPL_SCORE_WRITES:---write-us 30.171373 --write-delay 4.0228}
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
score() {  # name stream.bin reference.wav [oplrender options]
  name=$1 stream=$2 reference=$3
  shift 3
  # shellcheck disable=SC2086  # the placement options are words
  "$tool" oplrender "$stream" -o "$out/$name.wav" $writes "$@"
  /usr/bin/python3 "$ref/score.py" "$reference" "$out/$name.wav" --json | /usr/bin/python3 -c '
import json, sys
r = json.load(sys.stdin)
print("%-14s lag %+d  gain %+.3f dB  spec_cos %.4f  lsd %.2f  env %.3f  identical %5.1f %%" % (sys.argv[1], r["lag"], r["gain_db"] or 0, r["spec_cos"], r["lsd_db"], r["env_db"], r["exact_pct"]))' "$name"
}
for s in melody waves envelopes fnum rhythm; do
  score "$s" "$ref/streams/$s.bin" "$ref/ref/$s.wav"
done
for p in "$ref"/probe/*.bin; do
  n=$(basename "$p" .bin)
  score "$n" "$p" "$ref/probe/$n.wav"
done
# The songs: the references hold their first 20 s.
for song in "$ref"/songs/*.bin; do
  n=$(basename "$song" .bin)
  score "$n" "$song" "$ref/songs/$n.wav" --max-seconds 20 2>/dev/null
done
