#!/usr/bin/env python3
"""Runs a zelph script and compares what it prints with the expected output.

  golden.py --zelph build/zelph --script tests/cli/arith.zp [--update]

The expected output lives beside the script (arith.out); --update rewrites it
from the run (read the difference before committing it).
"""
import argparse
import difflib
import os
import subprocess
import sys


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--zelph", required=True)
    ap.add_argument("--script", required=True)
    ap.add_argument("--update", action="store_true")
    args = ap.parse_args()
    expected_path = os.path.splitext(args.script)[0] + ".out"
    run = subprocess.run([args.zelph, "run", os.path.basename(args.script)], capture_output=True,
                         cwd=os.path.dirname(os.path.abspath(args.script)))
    got = run.stdout.decode("utf-8", "replace")
    if run.returncode != 0 or run.stderr:
        print(run.stderr.decode("utf-8", "replace"), end="")
        return f"zelph exited with {run.returncode}"
    if args.update:
        with open(expected_path, "w", encoding="utf-8") as f:
            f.write(got)
        return 0
    with open(expected_path, encoding="utf-8") as f:
        want = f.read()
    if got != want:
        sys.stdout.writelines(difflib.unified_diff(want.splitlines(True), got.splitlines(True),
                                                   expected_path, "zelph run " + args.script))
        return "output differs from " + expected_path
    print(f"{args.script}: {len(want.splitlines())} lines as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
