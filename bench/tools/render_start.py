#!/usr/bin/env python3
"""Whole-process time of one `voqtool render` of the 32 KB benchmark picture (start-up, the
libraries loaded, the replay, the PNG and the exit), for two builds side by side: the runs
alternate old, new, old, new ... so that a drift of the machine's speed moves both, and the
ratio new/old is taken run pair by run pair. Also `voqtool --version` (start-up alone), and the
shared libraries each program loads. The two PNG files must have the same pixels.

usage: bench/tools/render_start.py OLD_VOQTOOL NEW_VOQTOOL [--runs N] [--picture FILE.voq]
(default: 40 pairs; the picture is made by scripts/make_picture_buffer.py)
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
from png_pixels import rgb_of  # noqa: E402


def run_once(argv):
    """Wall and cpu (user + system) seconds of one whole run of argv."""
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ,
                         file_actions=[(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)])
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("%s failed with status %d" % (" ".join(argv), os.waitstatus_to_exitcode(status)))
    return wall, usage.ru_utime + usage.ru_stime


def side_by_side(old_argv, new_argv, runs):
    """Median wall and cpu of each, and the medians of the pair-by-pair ratios new/old."""
    run_once(old_argv)
    run_once(new_argv)
    old, new = [], []
    for _ in range(runs):
        old.append(run_once(old_argv))
        new.append(run_once(new_argv))
    med = lambda xs: statistics.median(xs)
    return {
        "old wall": med([w for w, _ in old]), "new wall": med([w for w, _ in new]),
        "old cpu": med([c for _, c in old]), "new cpu": med([c for _, c in new]),
        "wall ratio": med([n[0] / o[0] for o, n in zip(old, new)]),
        "cpu ratio": med([n[1] / o[1] if o[1] > 0 else float("nan") for o, n in zip(old, new)]),
    }


def libraries(program):
    out = subprocess.run(["ldd", program], capture_output=True, text=True).stdout
    return sum(1 for line in out.splitlines() if line.strip() and "linux-vdso" not in line)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("old")
    ap.add_argument("new")
    ap.add_argument("--runs", type=int, default=40)
    ap.add_argument("--picture")
    args = ap.parse_args()
    old, new = os.path.abspath(args.old), os.path.abspath(args.new)
    with tempfile.TemporaryDirectory(prefix="render_start_") as work:
        picture = args.picture
        if not picture:
            picture = os.path.join(work, "picture.voq")
            subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "make_picture_buffer.py"), picture],
                           check=True, stdout=subprocess.DEVNULL)
        old_png, new_png = os.path.join(work, "old.png"), os.path.join(work, "new.png")
        render = side_by_side([old, "render", picture, "-o", old_png], [new, "render", picture, "-o", new_png],
                              args.runs)
        if rgb_of(old_png) != rgb_of(new_png):
            sys.exit("the two renders differ in their pixels")
        version = side_by_side([old, "--version"], [new, "--version"], args.runs)
    print("libraries loaded: old %d, new %d" % (libraries(old), libraries(new)))
    print("%-18s %10s %10s %10s %10s %8s %8s" % ("", "old wall", "new wall", "old cpu", "new cpu", "wall", "cpu"))
    for name, r in (("render 32 KB", render), ("--version", version)):
        print("%-18s %8.1f ms %8.1f ms %8.1f ms %8.1f ms %7.2fx %7.2fx" % (
            name, 1000 * r["old wall"], 1000 * r["new wall"], 1000 * r["old cpu"], 1000 * r["new cpu"],
            r["wall ratio"], r["cpu ratio"]))
    print("(ratios: new / old, medians of %d run pairs; the render's goal is 0.5x of a8985fd)" % args.runs)


if __name__ == "__main__":
    main()
