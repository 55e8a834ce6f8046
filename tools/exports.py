#!/usr/bin/env python3
"""The export list has one source of truth: the declarations in zelph.h.

  exports.py def   --header include/zelph.h > include/ZELPH.def
  exports.py def   --header include/zelph.h --decorated > ZELPH-stdcall.def
  exports.py check --header include/zelph.h --def include/ZELPH.def [--library build/libzelph.so]

`check` fails when the module definition file is not exactly what `def` would
write, or when the shared library's exported functions differ from the header's.
"""
import argparse
import re
import subprocess
import sys

DECL = re.compile(r"^ZP_DECL\s+[\w\s\*]+?\b(ZP_[A-Z0-9_]+|Sys\w+)\s*\(", re.M)
PARAMS = re.compile(r"\bZP_API\s+(ZP_[A-Z0-9_]+)\s*\(([^)]*)\)")


def header_exports(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    names = DECL.findall(text)
    dupes = {n for n in names if names.count(n) > 1}
    if dupes:
        sys.exit(f"duplicate declarations in {path}: {sorted(dupes)}")
    return names


def argument_bytes(path):
    """Bytes of arguments each export takes on 32-bit Windows (4 per pointer)."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    out = {}
    for name, params in PARAMS.findall(text):
        params = params.strip()
        out[name] = 0 if params in ("", "void") else 4 * (params.count(",") + 1)
    return out


def def_text(names, decorations=None):
    """The module definition file. With decorations (name -> argument bytes)
    the names carry their __stdcall suffix, as an import library for 32-bit
    MinGW hosts needs them."""
    lines = ['LIBRARY "ZELPH.dll"', "EXPORTS"]
    for n in names:
        if n.startswith("ZP_"):
            lines.append(f"    {n}@{decorations[n]}" if decorations else f"    {n}")
    return "\n".join(lines) + "\n"


def library_exports(path):
    out = subprocess.run(["nm", "-D", "--defined-only", path], check=True,
                         capture_output=True, text=True).stdout
    return {line.split()[-1] for line in out.splitlines()
            if len(line.split()) >= 3 and line.split()[1] in "TW"}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("command", choices=["def", "check"])
    ap.add_argument("--header", required=True)
    ap.add_argument("--def", dest="deffile")
    ap.add_argument("--library")
    ap.add_argument("--decorated", action="store_true")
    ap.add_argument("--output")
    args = ap.parse_args()
    names = header_exports(args.header)
    if args.command == "def":
        text = def_text(names, argument_bytes(args.header) if args.decorated else None)
        if args.output:
            with open(args.output, "w", encoding="utf-8") as f:
                f.write(text)
        else:
            sys.stdout.write(text)
        return 0
    failures = []
    with open(args.deffile, encoding="utf-8") as f:
        if f.read() != def_text(names):
            failures.append(f"{args.deffile} is out of date: regenerate it with "
                            f"'tools/exports.py def --header {args.header}'")
    if args.library:
        exported = library_exports(args.library)
        missing = sorted(set(names) - exported)
        extra = sorted(exported - set(names))
        if missing:
            failures.append(f"declared but not exported: {missing}")
        if extra:
            failures.append(f"exported but not declared: {extra}")
    for f in failures:
        print("FAIL:", f)
    print(f"{len(names)} declarations checked" if not failures else "export list mismatch")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
