#!/bin/bash
# Compares what two builds of voqtool produce, byte for byte (PNG files by their pixels): a
# refactoring must leave every output as it was. For each VOQ fixture (fuzz/corpus, tests, a few sound and music probes, and
# a song converted from the shared corpus) it compares `render` (PNG, stderr, status), `trace`
# and `wav`; for each example editor session it compares `edit` (every file written, the console
# log, snapshots after each step, stderr, status).
# usage: scripts/same_outputs.sh OLD_VOQTOOL NEW_VOQTOOL [SHARED_DIR]
# (SHARED_DIR default: the shared folder beside the checkout or beside its parent)
set -u
if [ $# -lt 2 ] || [ ! -x "$1" ] || [ ! -x "$2" ]; then
  echo "usage: scripts/same_outputs.sh OLD_VOQTOOL NEW_VOQTOOL [SHARED_DIR] (both built)" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")/.." && pwd)
old=$(realpath "$1")
new=$(realpath "$2")
shared=${3:-}
if [ -z "$shared" ]; then
  shared=$here/../shared
  [ -d "$shared" ] || shared=$here/../../shared
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/old" "$work/new"
failures=0
compared=0

differ() {
  echo "DIFFERENT: $1" >&2
  failures=$((failures + 1))
}

# Inputs: every VOQ fixture of the repository.
for f in "$here"/fuzz/corpus/*.voq "$here"/tests/editor/examples/*.VOQ; do
  cp "$f" "$work/in/$(basename "$f" | tr -c 'A-Za-z0-9._\n-' _)"
done
# Sound and music probes: tones, sweeps, effects, every music mode with and without a song.
printf 'I#n>0,440,30,1,\r\nI#n>1,200,900,50,2,10,1,\r\nI#n>1,900,200,70,1,5,0,\r\n' >"$work/in/tones.voq"
printf 'I#b>3,\r\nI#b>7,\r\nI#b>19,\r\nI#b>25,\r\n' >"$work/in/effects.voq"
printf 'I#N>2,\r\nI#N>3,0,0,0,30,\r\nI#N>4,\r\nI#N>5,1,200,\r\nI#N>9,\r\nI#N>0,0,0,\r\n' >"$work/in/music_modes.voq"
{
  printf 'I#N>1,0,29,'
  # divisor 1193 (0x04a9), note on channel 0, a delay of 4 ticks, note off, a delay.
  printf '\xa9\x04\x20\x01\x00\x40\x10\x00\x60\xf0\x00\x80\x77\x00\xa0\x98\x00\xb0\x31\x00\xff\x04\x00\xb0\x11\x00\xff\x02\x00'
  printf '\r\nI#t>5,\r\nI#N>3,0,2,0,20,\r\nI#t>5,\r\nI#N>5,2,386,\r\nI#N>2,\r\nI#t>9,\r\n'
} >"$work/in/music_song.voq"
# A whole converted song (with the old build) carries the register-stream loader.
if [ -f "$shared/corpus/FALCON3.MUS" ]; then
  "$old" convert "$shared/corpus/FALCON3.MUS" "$shared/corpus/FALCON3.SND" \
    -o "$work/in/falcon3.VOQ" >/dev/null 2>&1 || differ "convert failed"
fi

run_replays() {  # tool outdir
  local tool=$1 out=$2 f n
  # Output names relative to the output folder: the tools name their output in messages.
  cd "$out" || return
  for f in "$work"/in/*; do
    n=$(basename "$f")
    "$tool" render "$f" -o "$n.png" >"$out/$n.render.out" 2>"$out/$n.render.err"
    echo $? >>"$out/$n.render.err"
    "$tool" trace "$f" >"$out/$n.trace" 2>"$out/$n.trace.err"
    echo $? >>"$out/$n.trace.err"
    "$tool" wav "$f" -o "$n.wav" >"$out/$n.wav.out" 2>"$out/$n.wav.err"
    echo $? >>"$out/$n.wav.err"
    # The same replay with keys typed ahead: input and zone commands read them.
    "$tool" trace "$f" --keys 'abc\r1\r\x00\x48\r' >"$out/$n.keys.trace" 2>"$out/$n.keys.err"
    echo $? >>"$out/$n.keys.err"
  done
}

run_sessions() {  # tool outdir
  local tool=$1 out=$2 s n d
  for s in "$shared"/editor-examples/*.script; do
    n=$(basename "$s" .script)
    # As given, and with a snapshot of the screen after every step.
    d=$out/$n.plain
    mkdir -p "$d"
    (cd "$d" && "$tool" edit "$s" --console-log console.bin >stdout.txt 2>stderr.txt; echo $? >>stderr.txt)
    d=$out/$n.steps
    mkdir -p "$d"
    awk '{ print } /^(click|up|type|key)/ { printf "snapshot step%03d.png\n", ++k }' "$s" >"$work/$n.steps.script"
    (cd "$d" && "$tool" edit "$work/$n.steps.script" --console-log console.bin >stdout.txt 2>stderr.txt; echo $? >>stderr.txt)
  done
}

run_replays "$old" "$work/old" &
run_replays "$new" "$work/new" &
wait
run_sessions "$old" "$work/old"
run_sessions "$new" "$work/new"

for o in $(cd "$work/old" && find . -type f | sort); do
  compared=$((compared + 1))
  if [ ! -f "$work/new/$o" ]; then
    differ "$o missing from the new build"
  elif [[ $o == *.png ]]; then
    # A PNG file may be encoded anew; its pixels must be the same.
    [ "$("$here/scripts/png_pixels.py" "$work/old/$o")" = "$("$here/scripts/png_pixels.py" "$work/new/$o")" ] ||
      differ "$o (pixels)"
  elif ! cmp -s "$work/old/$o" "$work/new/$o"; then
    differ "$o"
  fi
done
for o in $(cd "$work/new" && find . -type f | sort); do
  [ -f "$work/old/$o" ] || differ "$o only from the new build"
done
if [ -f "$shared/editor-examples/rectangle.OUT.VOQ" ]; then
  for s in "$shared"/editor-examples/*.OUT.VOQ; do
    n=$(basename "$s" .OUT.VOQ)
    cmp -s "$s" "$work/new/$n.plain/OUT.VOQ" || differ "$n: OUT.VOQ is not the expected file"
  done
fi
echo "$compared outputs compared, $failures different" >&2
[ "$failures" -eq 0 ]
