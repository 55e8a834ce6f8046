#!/usr/bin/env python3
"""Host tables generated from the declarations in zelph.h, so every export the
header declares becomes callable from the command-line host and the Python
package without hand-written code.

  hostgen.py cli    --header include/zelph.h --output build/zelph_exports.inc
  hostgen.py python --header include/zelph.h > bindings/python/zelph/_exports.py
  hostgen.py check  --header include/zelph.h --module bindings/python/zelph/_exports.py

The export names come from the parser of exports.py; this script adds the
types of each prototype. Every argument is one of these kinds:

  i32      const int32_t*   an integer read through its pointer
  i32_io   int32_t*         an integer read and written back
  addr     const intptr_t*  a memory address read through its pointer
  addr_out intptr_t*        a memory address written back
  text     const char*      zero-terminated bytes read by the library
  buffer   char*            a buffer the library writes zero-terminated bytes into
  handle   const ZP_BSTR*   a byte-string handle read by the library

and every result one of i32 (int32_t), addr (intptr_t) or handle (ZP_BSTR).
"""
import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import exports  # noqa: E402  (the shared header parser)

ARG_KINDS = {
    "const int32_t*": "i32",
    "int32_t*": "i32_io",
    "const intptr_t*": "addr",
    "intptr_t*": "addr_out",
    "const char*": "text",
    "char*": "buffer",
    "const ZP_BSTR*": "handle",
}
RESULT_KINDS = {"int32_t": "i32", "intptr_t": "addr", "ZP_BSTR": "handle"}
PROTO = re.compile(r"^ZP_DECL\s+([\w\s\*]+?)\s*\bZP_API\s+(ZP_[A-Z0-9_]+)\s*\(([^)]*)\)", re.M)


def _normal(t):
    return re.sub(r"\s*\*\s*", "*", " ".join(t.split()))


def prototypes(path):
    """[(name, result kind, [(argument name, kind), ...])] in header order."""
    names = [n for n in exports.header_exports(path) if n.startswith("ZP_")]
    with open(path, encoding="utf-8") as f:
        text = f.read()
    found = {}
    for result, name, params in PROTO.findall(text):
        rkind = RESULT_KINDS.get(_normal(result))
        if rkind is None:
            sys.exit(f"{path}: {name}: result type '{result.strip()}' has no host kind")
        args = []
        params = params.strip()
        if params not in ("", "void"):
            for p in params.split(","):
                m = re.match(r"^(.*?)(\w+)$", " ".join(p.split()))
                kind = ARG_KINDS.get(_normal(m.group(1))) if m else None
                if kind is None:
                    sys.exit(f"{path}: {name}: argument '{p.strip()}' has no host kind")
                args.append((m.group(2), kind))
        found[name] = (rkind, args)
    missing = [n for n in names if n not in found]
    if missing:
        sys.exit(f"{path}: declarations the host tables cannot read: {missing}")
    return [(n, *found[n]) for n in names]


def cli_text(protos):
    """The command-line host's export table: one entry and one thunk per export."""
    width = max([len(a) for _, _, a in protos] + [1])
    out = ["// Generated from include/zelph.h by tools/hostgen.py at build time; do not edit.",
           f"static_assert(kMaxArgs >= {width}, \"an export takes more arguments than Slot arrays hold\");", "",
           "inline const ExportInfo kExports[] = {"]
    member = {"i32": "i32", "i32_io": "i32", "addr": "addr", "addr_out": "addr", "text": "text",
              "buffer": "buffer", "handle": "handle"}
    for name, rkind, args in protos:
        kinds = ", ".join(f"ArgKind::{k}" for _, k in args)
        argnames = ", ".join(f'"{a}"' for a, _ in args)
        params = []
        for i, (_, k) in enumerate(args):
            ref = f"s[{i}].{member[k]}"
            params.append(ref if k in ("text", "buffer") else "&" + ref)
        call = f"{name}({', '.join(params)})"
        unused = "" if args else "(void)s; "
        out.append(f'    {{"{name}", ResultKind::{rkind}, {len(args)}, {{{kinds}}}, {{{argnames}}},')
        out.append(f"     [](Slot* s) {{ {unused}Outcome o; o.{rkind} = {call}; return o; }}}},")
    out.append("};")
    return "\n".join(out) + "\n"


def python_text(protos):
    out = ['"""Generated from include/zelph.h by tools/hostgen.py; do not edit.',
           "",
           "Regenerate: python3 tools/hostgen.py python --header include/zelph.h",
           "    > bindings/python/zelph/_exports.py",
           "",
           "EXPORTS: export name -> (result kind, ((argument name, kind), ...)); the kinds",
           'are explained in tools/hostgen.py."""',
           "",
           "EXPORTS = {"]
    for name, rkind, args in protos:
        inner = "".join(f'("{a}", "{k}"), ' for a, k in args).rstrip(" ")
        out.append(f'    "{name}": ("{rkind}", ({inner})),')
    out.append("}")
    return "\n".join(out) + "\n"


def write(text, path):
    if path:
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        # Rewrite only on change, so the build does not recompile needlessly.
        try:
            with open(path, encoding="utf-8") as f:
                if f.read() == text:
                    return
        except FileNotFoundError:
            pass
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("command", choices=["cli", "python", "check"])
    ap.add_argument("--header", required=True)
    ap.add_argument("--output")
    ap.add_argument("--module", help="the generated Python module to compare (check)")
    args = ap.parse_args()
    protos = prototypes(args.header)
    if args.command == "cli":
        write(cli_text(protos), args.output)
    elif args.command == "python":
        write(python_text(protos), args.output)
    else:
        with open(args.module, encoding="utf-8") as f:
            if f.read() != python_text(protos):
                print(f"FAIL: {args.module} is out of date: regenerate it with 'python3 tools/hostgen.py "
                      f"python --header {args.header} --output {args.module}'")
                return 1
        print(f"{len(protos)} exports: {args.module} matches {args.header}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
