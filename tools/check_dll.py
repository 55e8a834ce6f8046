#!/usr/bin/env python3
"""Checks a cross-built ZELPH.dll: it exports exactly the names of the module
definition file, undecorated, and (with --stdcall) every export is a __stdcall
function taking as many 4-byte arguments as zelph.h declares.

  check_dll.py build-mingw-i686/ZELPH.dll include/ZELPH.def --stdcall
"""
import argparse
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def objdump(dll):
    fmt = subprocess.run(["objdump", "-f", dll], capture_output=True, text=True).stdout
    prefix = "i686-w64-mingw32-" if "pei-i386" in fmt else "x86_64-w64-mingw32-"
    return prefix + "objdump"


def exported_names(tool, dll):
    out = subprocess.run([tool, "-p", dll], check=True, capture_output=True, text=True).stdout
    table = out.split("[Ordinal/Name Pointer] Table", 1)[1]
    return re.findall(r"^\s*\[\s*\d+\]\s+(\S+)", table, re.M)


def declared_arg_counts(header):
    text = open(header, encoding="utf-8").read()
    counts = {}
    for name, params in re.findall(r"\bZP_API\s+(ZP_[A-Z0-9_]+)\s*\(([^)]*)\)", text):
        params = params.strip()
        counts[name] = 0 if params in ("", "void") else params.count(",") + 1
    return counts


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("dll")
    ap.add_argument("deffile")
    ap.add_argument("--stdcall", action="store_true")
    ap.add_argument("--header", default=os.path.join(HERE, "..", "include", "zelph.h"))
    args = ap.parse_args()

    wanted = re.findall(r"^\s+(ZP_\w+)\s*$", open(args.deffile).read(), re.M)
    tool = objdump(args.dll)
    got = exported_names(tool, args.dll)
    failures = []
    if sorted(got) != sorted(wanted):
        failures.append(f"exports differ: missing {sorted(set(wanted) - set(got))}, "
                        f"extra {sorted(set(got) - set(wanted))}")
    if args.stdcall:
        symbols = subprocess.run([tool, "-t", args.dll], check=True, capture_output=True,
                                 text=True).stdout
        for name, n in declared_arg_counts(args.header).items():
            if f"_{name}@{4 * n}" not in symbols:
                failures.append(f"{name}: no __stdcall symbol _{name}@{4 * n}")
    for f in failures:
        print("FAIL:", f)
    print(f"{args.dll}: {len(got)} exports" + (" (stdcall checked)" if args.stdcall else ""))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
