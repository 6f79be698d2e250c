#!/usr/bin/env python3
"""meshwright repair end to end, beside the page-cache read rate of the same input.

usage: bench/meshwright_vs_cat.py [--bin DIR] [--runs N] [--admesh] FILE...

Every input is timed with `cat` (into /dev/null), then with `meshwright repair` in both modes,
writing a new target (removed and synced before each run) and overwriting the target of the run
before (--overwrite). Best of N runs, interleaved, so that a busy machine shows in every column
alike. With --admesh, `admesh -b` reads the same input and writes a binary STL beside them.

A replaced target costs what freeing its blocks costs: on a file system mounted with `discard`
and without a journal, the unlink waits for the device, so the overwrite columns can be slower
than the new-target ones by tens of milliseconds per 100 MB.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time


def timed(cmd, stdout=subprocess.DEVNULL, allowed=(0,)):
    start = time.perf_counter()
    result = subprocess.run(cmd, stdout=stdout, stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if result.returncode not in allowed:
        sys.exit(f"failed ({result.returncode}): {' '.join(cmd)}")
    return elapsed


def repair(cmd):
    # (1: no facet found, as in zero or random bytes; the job itself ran to its end.)
    return timed(cmd, allowed=(0, 1))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", default=os.path.join(os.path.dirname(__file__), "..", "build", "bin"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--admesh", action="store_true")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    meshwright = os.path.join(args.bin, "meshwright")
    if not os.access(meshwright, os.X_OK):
        sys.exit(f"no meshwright at {meshwright}")
    if args.admesh and not shutil.which("admesh"):
        sys.exit("admesh is not installed (Debian package admesh)")

    with tempfile.TemporaryDirectory(dir=os.path.dirname(os.path.abspath(args.files[0]))) as work:
        fresh, over = os.path.join(work, "new.stl"), os.path.join(work, "over.stl")

        def new_target(path):
            if os.path.exists(path):
                os.unlink(path)
                subprocess.run(["sync"])
            return path

        for source in args.files:
            size = os.path.getsize(source)
            with open(os.devnull, "wb") as null:
                timed(["cat", source], null)  # into the page cache
                best = {}
                for _ in range(args.runs):
                    runs = {"cat": lambda: timed(["cat", source], null)}
                    for mode, extra in (("strict", []), ("salvage", ["--salvage"])):
                        runs[(mode, "new")] = lambda e=extra: repair(
                            [meshwright, "repair", "-q"] + e + ["-o", new_target(fresh), source])
                        runs[(mode, "over")] = lambda e=extra: repair(
                            [meshwright, "repair", "--overwrite", "-q"] + e + ["-o", over, source])
                    if args.admesh:
                        runs[("admesh", "new")] = lambda: timed(["admesh", "-b", new_target(fresh), source])
                        runs[("admesh", "over")] = lambda: timed(["admesh", "-b", over, source])
                    for key, run in runs.items():
                        best[key] = min(best.get(key, float("inf")), run())
            cat = best.pop("cat")
            print(f"{source}: {size / 1e6:.0f} MB, cat {size / cat / 1e6:.0f} MB/s ({cat * 1e3:.1f} ms)")
            for (tool, target), seconds in best.items():
                line = (f"  {tool:7} {target:4} target {seconds * 1e3:7.1f} ms  {size / seconds / 1e6:6.0f} MB/s"
                        f"  {100 * cat / seconds:5.1f} % of cat")
                if args.admesh and tool != "admesh":
                    line += f"  admesh / this: {best[('admesh', target)] / seconds:5.1f}"
                print(line, flush=True)


if __name__ == "__main__":
    main()
