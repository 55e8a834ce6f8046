#!/usr/bin/env python3
"""Runs a Windows test program: directly on Windows, under Wine elsewhere.

  wine_test.py --prefix build-mingw-i686/wineprefix [--boot] [--expect REGEX] [PROGRAM ARGS...]

Wine gets a private prefix (created on first use), WINEDEBUG=-all and no
download prompts. The test passes when the program exits with 0, its output
matches --expect (if given) and Wine reported no unhandled exception: a
program that crashes under Wine can still end with status 0. Exit status 77 with the reason on stdout when Wine is not
installed (CTest reports the test as skipped), unless ZELPH_REQUIRE_WINE is set,
as in CI, where a missing Wine is a failure. --boot only creates the prefix.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys

SKIP = 77


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--prefix", required=True)
    ap.add_argument("--boot", action="store_true")
    ap.add_argument("--expect", metavar="REGEX", help="a line the output must contain")
    ap.add_argument("program", nargs="*")
    args = ap.parse_args()

    if os.name == "nt" or sys.platform in ("cygwin", "msys"):
        return subprocess.run(args.program).returncode if args.program else 0
    wine = shutil.which("wine")
    if wine is None:
        reason = "wine is not installed (Debian: dpkg --add-architecture i386; apt-get install wine wine32 wine64)"
        if os.environ.get("ZELPH_REQUIRE_WINE"):
            print("FAIL:", reason)
            return 1
        print("SKIPPED:", reason)
        return SKIP
    env = dict(os.environ)
    env.update(WINEPREFIX=os.path.abspath(args.prefix), WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    env.pop("DISPLAY", None)
    os.makedirs(args.prefix, exist_ok=True)
    if args.boot:
        cmd = [shutil.which("wineboot") or "wineboot", "--init"]
    else:
        cmd = [wine] + args.program
    # The Wine server outlives the program; it must not hold our output open.
    proc = subprocess.run(cmd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, errors="replace")
    sys.stdout.write(proc.stdout)
    if args.boot:
        server = shutil.which("wineserver") or "wineserver"
        subprocess.run([server, "-w"], env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return proc.returncode
    if re.search(r"^(wine: )?Unhandled (exception|page fault)", proc.stdout, re.M):
        print("FAIL: the program crashed")
        return 1
    if args.expect and not re.search(args.expect, proc.stdout, re.M):
        print(f"FAIL: no line matching '{args.expect}' in the output")
        return 1
    return proc.returncode


if __name__ == "__main__":
    sys.exit(main())
