#!/usr/bin/env python3
"""Measures the viewer page: the size of its folder (as served and gzipped), and the time from
loading the page to the first complete picture of a file in headless Chromium, against a
native `voqtool render` of the same file (median and best of several runs each; on a shared
machine the medians are the figures to compare). The page is timed twice:
with an empty cache (a new browser with a new empty profile for every run, so that neither the
page's files nor the compiled module are kept from a run before) and warm (one browser that
loads the page again and again, its cache and compiled code kept).

usage: measure_page.py --site DIR [--against OLD_DIR]... --voqtool PATH [--voqtool-against OLD_PATH]...
                       FILE [--runs N]
"""
import argparse
import gzip
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_page_test as page  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--site", required=True)
    ap.add_argument("--against", action="append", default=[],
                    help="another site folder (an older build) timed in the same runs, interleaved")
    ap.add_argument("--voqtool", required=True)
    ap.add_argument("--voqtool-against", action="append", default=[],
                    help="another voqtool (an older build) whose render is timed in the same runs")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("file")
    args = ap.parse_args()
    sites = [args.site] + args.against

    for site in sites:
        total = total_gz = 0
        # Every file of the site's folder, its examples included.
        names = sorted(os.path.relpath(os.path.join(d, f), site) for d, _, fs in os.walk(site) for f in fs)
        print(site)
        for name in names:
            data = open(os.path.join(site, name), "rb").read()
            gz = len(gzip.compress(data, 9))
            total += len(data)
            total_gz += gz
            print("  %-26s %8d bytes, %8d gzipped" % (name, len(data), gz))
        print("  %-26s %8d bytes, %8d gzipped" % ("site", total, total_gz))

    work = tempfile.mkdtemp(prefix="voq-measure-")
    os.makedirs(os.path.join(work, "files"))
    for i, site in enumerate(sites):
        os.symlink(os.path.abspath(site), os.path.join(work, "site%d" % i))
    shutil.copyfile(args.file, os.path.join(work, "files", "f.voq"))
    tools = [args.voqtool] + args.voqtool_against
    natives = [[] for _ in tools]
    for _ in range(args.runs):
        for i, tool in enumerate(tools):
            t = time.perf_counter()
            subprocess.run([tool, "render", args.file, "-o", os.path.join(work, "f.png")], check=True)
            natives[i].append((time.perf_counter() - t) * 1000)

    server = page.serve(work)
    urls = ["http://127.0.0.1:%d/site%d/index.html?file=../files/f.voq" % (server.server_address[1], i)
            for i in range(len(sites))]
    chromium = shutil.which("chromium")
    cold = [[] for _ in sites]
    warm = [[] for _ in sites]
    try:
        # Empty cache: every run in a browser of its own, started on a profile folder of its own;
        # the sites take turns, so that the machine's load falls on each alike.
        for _ in range(args.runs):
            for i, url in enumerate(urls):
                t = first_picture(chromium, url, 1)
                if t is None:
                    return 1
                cold[i] += t
        # Warm: one browser, the page loaded again after a first load fills its cache.
        for i, url in enumerate(urls):
            t = first_picture(chromium, url, args.runs + 1)
            if t is None:
                return 1
            warm[i] = t[1:]
    finally:
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)

    def runs(times):
        return ", ".join("%.0f" % t for t in times)
    for tool, native in zip(tools, natives):
        print("native %s render: median %.1f ms, best %.1f ms (runs %s)"
              % (tool, statistics.median(native), min(native), runs(native)))
    for i, site in enumerate(sites):
        print(site)
        for what, times in (("empty cache", cold[i]), ("warm cache", warm[i])):
            print("  page, %s, load to first complete picture: median %.1f ms, best %.1f ms (runs %s)"
                  % (what, statistics.median(times), min(times), runs(times)))
        for tool, native in zip(tools, natives):
            for what, times in (("empty cache", cold[i]), ("warm cache", warm[i])):
                print("  ratio page / %s render, %s: median %.2f, best %.2f%s"
                      % (tool, what, statistics.median(times) / statistics.median(native), min(times) / min(native),
                         " (goal: at most 2.5)" if what == "empty cache" else ""))
    return 0


def first_picture(chromium, url, loads):
    """Loads the page `loads` times in one new browser on a new empty profile: the times from
    each load's start to its first complete picture (ms), or None when a replay did not end."""
    profile = tempfile.mkdtemp(prefix="voq-chromium-")
    browser = page.Browser(chromium, profile)
    times = []
    try:
        for _ in range(loads):
            browser.open(url)
            if not browser.wait_for("window.voqViewer.firstPictureMs > 0", 60):
                print("the replay did not end")
                return None
            times.append(browser.evaluate("window.voqViewer.firstPictureMs"))
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)
    return times


if __name__ == "__main__":
    sys.exit(main())
