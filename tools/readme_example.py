#!/usr/bin/env python3
"""Compiles and runs the C example of README.md against the built library, so
the example a newcomer copies keeps working.

  readme_example.py --readme README.md --cc cc --include include --library build/libzelph.so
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
    ap.add_argument("--cc", required=True)
    ap.add_argument("--include", required=True)
    ap.add_argument("--library", required=True)
    args = ap.parse_args()
    text = open(args.readme, encoding="utf-8").read()
    blocks = re.findall(r"```c\n(.*?)```", text, re.S)
    if not blocks:
        sys.exit("no C example in " + args.readme)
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
