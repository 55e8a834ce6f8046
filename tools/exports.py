#!/usr/bin/env python3
"""The export list has one source of truth: the declarations in zelph.h.

  exports.py def   --header include/zelph.h > include/ZELPH.def
  exports.py def   --header include/zelph.h --decorated > ZELPH-stdcall.def
  exports.py check --header include/zelph.h --def include/ZELPH.def [--library build/libzelph.so]
                   [--vba bindings/vba/zelph.bas] [--vba-example bindings/vba/ZelphExample.bas]
  exports.py vba   --header include/zelph.h > bindings/vba/zelph.bas
  exports.py host  --header include/zelph.h --output zelph_exports.h

`check` fails when the module definition file (or the VBA module) is not
exactly what `def` (or `vba`) would write, or when the shared library's
exported functions differ from the header's, or when a call in the VBA example
passes a declared export the wrong number of arguments. `host` writes the export table of
the Windows host tests: one X-macro line per export with its argument count and
result kind.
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


PROTO = re.compile(r"^ZP_DECL\s+([\w\s\*]+?)\s*\bZP_API\s+(ZP_[A-Z0-9_]+)\s*\(([^)]*)\)", re.M)


def prototypes(path):
    """(name, result type, [(parameter type, parameter name)]) of every ZP_
    export, in header order."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    out = []
    for ret, name, params in PROTO.findall(text):
        plist = []
        for p in params.split(","):
            p = " ".join(p.split())
            if p in ("", "void"):
                continue
            m = re.fullmatch(r"(.*?[\s\*])(\w+)", p)
            if not m:
                sys.exit(f"{path}: cannot read parameter '{p}' of {name}")
            plist.append((m.group(1).replace(" *", "*").strip(), m.group(2)))
        out.append((name, " ".join(ret.split()), plist))
    return out


# How each C type crosses into VBA: a pointer argument is ByRef of its target
# type; text buffers go ByVal As String (VBA passes the bytes of an ANSI copy
# and copies them back); the string handle is a VBA String, which VBA frees.
VBA_PARAM = {
    "const int32_t*": "ByRef {} As Long",
    "int32_t*": "ByRef {} As Long",
    "const intptr_t*": "ByRef {} As LongPtr",
    "intptr_t*": "ByRef {} As LongPtr",
    "const ZP_BSTR*": "ByRef {} As String",
    "const char*": "ByVal {} As String",
    "char*": "ByVal {} As String",
}
# Words VBA keeps for itself (case does not matter there); a parameter of that
# name gets "Arg" appended.
VBA_RESERVED = set("""access alias and append as attribute base binary boolean byref byte byval
call case close compare const currency date decimal declare dim do double each else empty end enum
eqv erase error event exit explicit false for friend function get global gosub goto if imp
implements in input integer is len let lib like line lock long longlong longptr loop me mod name new
next not nothing null object on open option optional or output paramarray preserve print private
property public put raiseevent random read redim rem resume return seek select set shared single
spc static step stop string sub tab then to true type typeof until variant wend while with
withevents write xor""".split())
VBA_RESULT = {"int32_t": "Long", "intptr_t": "LongPtr", "ZP_BSTR": "String"}
# Result kinds of the host table: a 32-bit integer, an address, a string handle.
HOST_RESULT = {"int32_t": "ZP_RET_INT", "intptr_t": "ZP_RET_ADDR", "ZP_BSTR": "ZP_RET_BSTR"}


def vba_text(protos):
    """The VBA module: one Declare per export, for 64-bit Office (VBA7,
    PtrSafe, LongPtr) and for the 32-bit Office versions before it."""
    def declares(vba7):
        lines = []
        for name, ret, params in protos:
            if ret not in VBA_RESULT or any(t not in VBA_PARAM for t, _ in params):
                sys.exit(f"no VBA form for {name}({', '.join(t for t, _ in params)}) -> {ret}")
            args = ", ".join(VBA_PARAM[t].format(n + "Arg" if n.lower() in VBA_RESERVED else n)
                             for t, n in params)
            result = VBA_RESULT[ret]
            if not vba7:
                args, result = args.replace("LongPtr", "Long"), result.replace("LongPtr", "Long")
            ptrsafe = "PtrSafe " if vba7 else ""
            lines.append(f'    Public Declare {ptrsafe}Function {name} Lib "ZELPH.dll" ({args}) As {result}')
        return lines

    head = [
        'Attribute VB_Name = "Zelph"',
        "' The exports of ZELPH.dll. Generated from include/zelph.h by",
        "' tools/exports.py vba; do not edit by hand.",
        "'",
        "' Every argument is passed by reference (ByRef ... As Long for integers and",
        "' register indices, As LongPtr for addresses). Text goes ByVal As String: VBA",
        "' hands the DLL the bytes of an ANSI copy. ZP_GETREG returns a String that VBA",
        "' takes over and frees; StrConv(s, vbFromUnicode) gives its bytes. Binary data",
        "' moves best through ZP_PUTREGADD / ZP_GETREGADD with VarPtr and a Byte array.",
        "Option Explicit",
        "",
        "#If VBA7 Then",
    ]
    lines = head + declares(True) + ["#Else"] + declares(False) + ["#End If"]
    return "\r\n".join(lines) + "\r\n"


def host_text(protos):
    """The export table of the Windows host tests."""
    lines = [
        "/* Generated from include/zelph.h by tools/exports.py host; do not edit. */",
        "/* ZP_EXPORT(name, argument count, result kind) for every export. */",
    ]
    for name, ret, params in protos:
        lines.append(f"ZP_EXPORT({name}, {len(params)}, {HOST_RESULT[ret]})")
    return "\n".join(lines) + "\n"


def vba_calls(path):
    """(export, argument count, line number) of every call in a VBA source:
    ZP_X(a, b) in expressions and ZP_X a, b as statements."""
    out = []
    with open(path, encoding="utf-8", newline="") as f:
        for number, line in enumerate(f.read().splitlines(), 1):
            code = line.split("'", 1)[0]
            if re.match(r"\s*(Public|Private)?\s*Declare\b", code):
                continue
            statement = re.match(r"\s*(ZP_[A-Z0-9_]+)\s+([^(=].*)$", code)
            if statement:
                out.append((statement.group(1), statement.group(2).count(",") + 1, number))
            for name, args in re.findall(r"\b(ZP_[A-Z0-9_]+)\(([^()]*)\)", code):
                out.append((name, 0 if not args.strip() else args.count(",") + 1, number))
    return out


def write(text, output, newline=None):
    if output:
        with open(output, "w", encoding="utf-8", newline=newline) as f:
            f.write(text)
    else:
        sys.stdout.buffer.write(text.encode("utf-8"))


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
    ap.add_argument("command", choices=["def", "check", "vba", "host"])
    ap.add_argument("--header", required=True)
    ap.add_argument("--def", dest="deffile")
    ap.add_argument("--library")
    ap.add_argument("--vba", dest="vbafile")
    ap.add_argument("--vba-example", dest="vbaexample")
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
    if args.command == "vba":
        write(vba_text(prototypes(args.header)), args.output, newline="")
        return 0
    if args.command == "host":
        write(host_text(prototypes(args.header)), args.output)
        return 0
    failures = []
    with open(args.deffile, encoding="utf-8") as f:
        if f.read() != def_text(names):
            failures.append(f"{args.deffile} is out of date: regenerate it with "
                            f"'tools/exports.py def --header {args.header}'")
    if args.vbafile:
        with open(args.vbafile, encoding="utf-8", newline="") as f:
            if f.read() != vba_text(prototypes(args.header)):
                failures.append(f"{args.vbafile} is out of date: regenerate it with "
                                f"'tools/exports.py vba --header {args.header} --output {args.vbafile}'")
        protos = {p[0] for p in prototypes(args.header)}
        if protos != {n for n in names if n.startswith("ZP_")}:
            failures.append(f"declarations the VBA module cannot read: "
                            f"{sorted({n for n in names if n.startswith('ZP_')} - protos)}")
    if args.vbaexample:
        counts = {name: len(params) for name, _, params in prototypes(args.header)}
        for name, n, line in vba_calls(args.vbaexample):
            if name in counts and counts[name] != n:
                failures.append(f"{args.vbaexample}:{line}: {name} takes {counts[name]} arguments, not {n}")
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
