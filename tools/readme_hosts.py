#!/usr/bin/env python3
"""Runs the host examples of README.md and compares their output with what
the README shows: every `$ ` command of a ```console block (with ./build/zelph
standing for the zelph just built, standard error shown as the user sees it),
and every ```python block as a doctest against the built library.

  readme_hosts.py --readme README.md --zelph build/zelph --library build/libzelph.so
"""
import argparse
import doctest
import os
import re
import subprocess
import sys


def console_examples(text):
    for block in re.findall(r"```console\n(.*?)```", text, re.S):
        command, output = None, []
        for line in block.splitlines(True):
            if line.startswith("$ "):
                if command is not None:
                    yield command, "".join(output)
                command, output = line[2:].rstrip("\n"), []
            else:
                output.append(line)
        if command is not None:
            yield command, "".join(output)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--readme", required=True)
    ap.add_argument("--zelph", required=True)
    ap.add_argument("--library", required=True)
    args = ap.parse_args()
    root = os.path.dirname(os.path.abspath(args.readme))
    text = open(args.readme, encoding="utf-8").read()
    failures = commands = examples = 0
    for command, want in console_examples(text):
        commands += 1
        line = command.replace("./build/zelph", os.path.abspath(args.zelph))
        run = subprocess.run(["bash", "-c", line + " 2>&1"], cwd=root, capture_output=True, text=True)
        if run.stdout != want:
            failures += 1
            print(f"FAIL: $ {command}\n--- README\n{want}--- got\n{run.stdout}")
    sys.path.insert(0, os.path.join(root, "bindings", "python"))
    os.environ["ZELPH_LIBRARY"] = os.path.abspath(args.library)
    parser = doctest.DocTestParser()
    for i, block in enumerate(re.findall(r"```python\n(.*?)```", text, re.S)):
        test = parser.get_doctest(block, {}, f"README python block {i + 1}", args.readme, 0)
        runner = doctest.DocTestRunner()
        runner.run(test)
        examples += len(test.examples)
        failures += runner.failures
    if commands == 0 or examples == 0:
        print("FAIL: no console commands or Python examples found")
        return 1
    print(f"{commands} commands and {examples} Python examples" +
          (" as the README shows them" if not failures else f": {failures} differ"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
