#!/usr/bin/env python3
"""Checks a cross-built ZELPH.dll: it exports exactly the names of the module
definition file, undecorated, and (with --stdcall) every export is a __stdcall
function taking as many 4-byte arguments as zelph.h declares; it imports from
system DLLs only (no MinGW runtime DLLs) and carries no debugging sections.

  check_dll.py build-mingw-i686/ZELPH.dll include/ZELPH.def --stdcall

The DLL ships stripped; the decorated __stdcall names are then read from the
linker map beside it (ZELPH.map, or --map).
"""
import argparse
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# The DLLs a Windows installation has: the library needs nothing else.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "oleaut32.dll", "msvcrt.dll", "bcrypt.dll"}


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
    ap.add_argument("--map", help="linker map with the decorated names (default: ZELPH.map beside the DLL)")
    args = ap.parse_args()

    wanted = re.findall(r"^\s+(ZP_\w+)\s*$", open(args.deffile).read(), re.M)
    tool = objdump(args.dll)
    got = exported_names(tool, args.dll)
    failures = []
    if sorted(got) != sorted(wanted):
        failures.append(f"exports differ: missing {sorted(set(wanted) - set(got))}, "
                        f"extra {sorted(set(got) - set(wanted))}")
    headers = subprocess.run([tool, "-p", args.dll], check=True, capture_output=True, text=True).stdout
    imports = re.findall(r"^\s*DLL Name:\s*(\S+)", headers, re.M)
    foreign = sorted(d for d in imports if d.lower() not in SYSTEM_DLLS)
    if foreign:
        failures.append(f"imports from DLLs outside the system set: {foreign}")
    sections = subprocess.run([tool, "-h", args.dll], check=True, capture_output=True, text=True).stdout
    debug = sorted(set(re.findall(r"^\s*\d+\s+(\.debug\S*)", sections, re.M)))
    if debug:
        failures.append(f"debugging sections left in: {debug}")
    if args.stdcall:
        symbols = subprocess.run([tool, "-t", args.dll], check=True, capture_output=True,
                                 text=True).stdout
        if "ZP_VERSION@0" not in symbols:
            mapfile = args.map or os.path.join(os.path.dirname(os.path.abspath(args.dll)), "ZELPH.map")
            with open(mapfile, encoding="utf-8", errors="replace") as f:
                symbols = f.read()
        for name, n in declared_arg_counts(args.header).items():
            if not re.search(rf"(^|[\s_]){name}@{4 * n}\b", symbols, re.M):
                failures.append(f"{name}: no __stdcall symbol _{name}@{4 * n}")
    for f in failures:
        print("FAIL:", f)
    print(f"{args.dll}: {len(got)} exports" + (" (stdcall checked)" if args.stdcall else "") +
          f", imports {', '.join(imports)}, {os.path.getsize(args.dll)} bytes")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
