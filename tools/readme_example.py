#!/usr/bin/env python3
"""Compiles and runs the C example of README.md against the built library, so
the example a newcomer copies keeps working.

  readme_example.py --readme README.md --cc cc --include include --library build/libzelph.so
  readme_example.py --readme README.md --extract example.c [--containing LoadLibraryA]

--extract only writes the example (the first C block, or the first one that
contains the given text) for a build that compiles it itself, as the Windows
cross builds do.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--readme", required=True)
    ap.add_argument("--cc")
    ap.add_argument("--include")
    ap.add_argument("--library")
    ap.add_argument("--extract", metavar="FILE")
    ap.add_argument("--containing", metavar="TEXT")
    args = ap.parse_args()
    text = open(args.readme, encoding="utf-8").read()
    blocks = re.findall(r"```c\n(.*?)```", text, re.S)
    if args.containing:
        blocks = [b for b in blocks if args.containing in b]
    if not blocks:
        sys.exit("no C example in " + args.readme + (f" containing {args.containing}" if args.containing else ""))
    if args.extract:
        with open(args.extract, "w", encoding="utf-8") as f:
            f.write(blocks[0])
        return 0
    if not (args.cc and args.include and args.library):
        sys.exit("--cc, --include and --library are needed to build the example")
    libdir = os.path.dirname(os.path.abspath(args.library))
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "example.c")
        exe = os.path.join(tmp, "example")
        with open(src, "w") as f:
            f.write(blocks[0])
        subprocess.run([args.cc, "-std=c11", "-Wall", "-Wextra", "-Werror", "-I", args.include, src,
                        args.library, f"-Wl,-rpath,{libdir}", "-o", exe], check=True)
        run = subprocess.run([exe], capture_output=True, text=True)
        print(run.stdout, end="")
        if run.returncode != 0:
            sys.exit(f"example exited with {run.returncode}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
