#!/usr/bin/env bash
# Makes the viewer page's example files with the project's own tools, into OUT_DIR:
#   picture.voq     drawn by an editor session (picture.script, run by voqtool edit)
#   tune.voq        a short tune of ours (make_tune.py), converted as fmconv converts it
#   picture-and-tune.voq  the two in one file: the tune plays on while the picture is drawn
# and list.json, the list the page offers.
#   make_examples.sh VOQTOOL OUT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
voqtool=$1 out=$2
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/picture.script" "$work/"
(cd "$work" && "$voqtool" edit picture.script --dir . >/dev/null)
cp "$work/PICTURE.VOQ" "$out/picture.voq"
python3 "$here/make_tune.py" "$work"
"$voqtool" convert "$work/tune.mus" "$work/tune.snd" -o "$out/tune.voq" >/dev/null
cat "$out/tune.voq" "$out/picture.voq" > "$out/picture-and-tune.voq"
cat > "$out/list.json" <<'LIST'
[
  {"file": "picture.voq", "title": "A picture drawn in voqbrush"},
  {"file": "tune.voq", "title": "A short tune (FM)"},
  {"file": "picture-and-tune.voq", "title": "The picture with the tune"}
]
LIST
