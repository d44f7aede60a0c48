#!/usr/bin/env python3
"""Measures the viewer page: the size of its folder (as served and gzipped), and the time from
loading the page to the first complete picture of a file in headless Chromium, against a
native `voqtool render` of the same file (best of several runs each).

usage: measure_page.py --site DIR --voqtool PATH FILE [--runs N]
"""
import argparse
import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_page_test as page  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--site", required=True)
    ap.add_argument("--voqtool", required=True)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("file")
    args = ap.parse_args()

    total = total_gz = 0
    # Every file of the site's folder, its examples included.
    names = sorted(os.path.relpath(os.path.join(d, f), args.site) for d, _, fs in os.walk(args.site) for f in fs)
    for name in names:
        data = open(os.path.join(args.site, name), "rb").read()
        gz = len(gzip.compress(data, 9))
        total += len(data)
        total_gz += gz
        print("%-28s %8d bytes, %8d gzipped" % (name, len(data), gz))
    print("%-28s %8d bytes, %8d gzipped" % ("site", total, total_gz))

    work = tempfile.mkdtemp(prefix="voq-measure-")
    os.makedirs(os.path.join(work, "files"))
    os.symlink(os.path.abspath(args.site), os.path.join(work, "site"))
    shutil.copyfile(args.file, os.path.join(work, "files", "f.voq"))
    native = []
    for _ in range(args.runs):
        t = time.perf_counter()
        subprocess.run([args.voqtool, "render", args.file, "-o", os.path.join(work, "f.png")], check=True)
        native.append((time.perf_counter() - t) * 1000)

    server = page.serve(work)
    url = "http://127.0.0.1:%d/site/index.html?file=../files/f.voq" % server.server_address[1]
    profile = tempfile.mkdtemp(prefix="voq-chromium-")
    browser = page.Browser(shutil.which("chromium"), profile)
    web = []
    try:
        for _ in range(args.runs):
            browser.open(url)
            if not browser.wait_for("window.voqViewer.firstPictureMs > 0", 60):
                print("the replay did not end")
                return 1
            web.append(browser.evaluate("window.voqViewer.firstPictureMs"))
    finally:
        browser.close()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)
        shutil.rmtree(work, ignore_errors=True)
    print("native voqtool render: best %.1f ms (runs %s)" % (min(native), ", ".join("%.0f" % t for t in native)))
    print("page, load to first complete picture: best %.1f ms (runs %s)" % (min(web), ", ".join("%.0f" % t for t in web)))
    print("ratio page / native: %.2f (goal: at most 5)" % (min(web) / min(native)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
