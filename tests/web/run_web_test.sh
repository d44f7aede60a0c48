#!/usr/bin/env bash
# The web pages' tests: builds the site with emscripten into BUILD/web, then checks the viewer
# and the editor page in headless Chromium against voqtool on the project's fixtures, generated
# files and editor session scripts.
#   run_web_test.sh SOURCE_DIR BUILD_DIR VOQTOOL
# Exit status 77 (skipped) when emscripten or Chromium is not installed.
set -euo pipefail
src=$1 build=$2 voqtool=$3
if ! command -v emcmake >/dev/null || ! command -v chromium >/dev/null; then
  echo "skipped: emscripten or Chromium is not installed"
  exit 77
fi
site=$(VOQTOOL=$voqtool "$src/web/build.sh" "$build/web" | tail -1)
# A folder of this run's own in the build tree; kept when the test fails, for a look.
mkdir -p "$build/web-test"
work=$(mktemp -d "$build/web-test/run-XXXXXX")
mkdir -p "$work/generated"
python3 "$src/scripts/make_picture_buffer.py" "$work/generated/picture_seed1.voq" --seed 1 >/dev/null
python3 "$src/scripts/make_picture_buffer.py" "$work/generated/picture_seed7.voq" --seed 7 >/dev/null
status=0
python3 "$src/tests/web/web_page_test.py" --site "$site" --voqtool "$voqtool" --work "$work/run" \
  "$src"/fuzz/corpus/*.voq "$work"/generated/*.voq || status=$?
python3 "$src/tests/web/web_visitor_test.py" --site "$site" --work "$work/visitor" || status=$?
python3 "$src/tests/web/web_editor_test.py" --site "$site" --voqtool "$voqtool" --work "$work/editor" \
  "$src"/tests/editor/examples/*.script || status=$?
[ $status -ne 0 ] || rm -rf "$work"
exit $status
