#!/usr/bin/env python3
"""Measures the editor page in headless Chromium: the size of its module (as served and
gzipped, beside the viewer's), the time from opening the page with an empty cache (a new
profile each run) to the menu on the canvas, and how soon a rubber band follows the mouse:
the time from the browser taking a pointer event to the band's own pixels (the picture without
the cursor) on the canvas, in
frames of 60 Hz (best and median of many moves).

usage: measure_editor.py --site DIR [--runs N] [--moves N]
"""
import argparse
import gzip
import os
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_editor_test as editor_test  # noqa: E402
import web_page_test as page  # noqa: E402

FRAME_MS = 1000 / 60


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--site", required=True)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--moves", type=int, default=60)
    ap.add_argument("--chromium", default=shutil.which("chromium") or "")
    args = ap.parse_args()

    for name in ["voqedit.wasm", "voqedit.js", "voqweb.wasm", "voqweb.js"]:
        data = open(os.path.join(args.site, name), "rb").read()
        print("%-13s %8d bytes, %7d gzipped" % (name, len(data), len(gzip.compress(data, 9))))

    work = tempfile.mkdtemp(prefix="measure-editor-")
    os.symlink(os.path.abspath(args.site), os.path.join(work, "site"))
    server = page.serve(work)
    url = "http://127.0.0.1:%d/site/edit.html" % server.server_address[1]
    loads = []
    latencies = []
    try:
        for run in range(args.runs):
            profile = os.path.join(work, "profile-%d" % run)
            browser = page.Browser(args.chromium, profile)
            try:
                browser.call("Page.navigate", session=True, url=url)
                browser.wait_for("window.voqEditor && window.voqEditor.firstPictureMs > 0", 30)
                loads.append(browser.evaluate("window.voqEditor.firstPictureMs"))
                if run == 0:
                    ed = editor_test.EditorPage(browser)
                    time.sleep(0.5)
                    # "Rectangle", the first corner; then the band follows the pointer.
                    ed.play(["click 100 329", "click 100 100"])
                    browser.evaluate("window.voqEditor.watchPicture = true")
                    for i in range(args.moves):
                        before = browser.evaluate("window.voqEditor.lastPictureChangeMs")
                        ed.move(150 + (i % 20) * 10, 140 + (i % 7) * 20)
                        # The band itself: the picture without the cursor has changed.
                        changed = "window.voqEditor.lastPictureChangeMs"
                        if browser.wait_for("%s > %f && %s > window.voqEditor.lastPointerMs" % (changed, before, changed), 5):
                            latencies.append(browser.evaluate(changed + " - window.voqEditor.lastPointerMs"))
                        time.sleep(0.05)
            finally:
                browser.close()
    finally:
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)
    print("load to the menu, empty cache: best %.0f ms, median %.0f ms (%d runs)"
          % (min(loads), statistics.median(loads), len(loads)))
    if latencies:
        print("pointer event to the band on the canvas: best %.1f ms, median %.1f ms, worst %.1f ms"
              " (%.2f / %.2f / %.2f frames of 60 Hz, %d moves)"
              % (min(latencies), statistics.median(latencies), max(latencies), min(latencies) / FRAME_MS,
                 statistics.median(latencies) / FRAME_MS, max(latencies) / FRAME_MS, len(latencies)))


if __name__ == "__main__":
    main()
