#!/usr/bin/env python3
"""Draws the benchmark's ratio figures from Google Benchmark JSON output.

Every zelph_bench run named "<group>/<impl>/<args>" belongs to the row
(group, args); the figures plot, against operand size, the median real time
of each of this library's implementations in a row divided by that of the
row's "gmp" run, and by that of its "openssl" run where the row has one.
One figure per family (products, division, modular powers, gcd and inverse,
decimal conversions), one panel per build, one SVG each:

    ./build-bench/zelph_bench --benchmark_filter='^(mul|sqr|div|mod|powmod|powmod_even|gcd|modinv|dec2huge|huge2dec|rsa_decrypt)/' \\
        --benchmark_out=bench-64.json --benchmark_out_format=json
    ./build-m32/zelph_bench ... --benchmark_out=bench-32.json --benchmark_out_format=json
    python3 bench/plot.py --build 64-bit=bench-64.json --build 32-bit=bench-32.json --out bench/figures

--table prints the same medians and ratios as Markdown tables instead (no
matplotlib needed), one table per family and build.
"""

from __future__ import annotations

import argparse
import json
import math
import sys
from collections import defaultdict
from dataclasses import dataclass, field
from pathlib import Path

BASELINES = ("gmp", "openssl")

# Family: file stem, title, x-axis label, and the groups drawn with the
# baselines each is compared with (division: only dividends of twice the
# divisor's size, see size_of). The RSA decryption rows are there for their
# OpenSSL baseline, BN_mod_exp on the same 2048-bit key.
FAMILIES = [
    ("mul", "Products", "operand bits", {"mul": BASELINES, "sqr": BASELINES}),
    ("div", "Division (2n by n bits)", "dividend bits", {"div": BASELINES, "mod": BASELINES}),
    ("powmod", "Modular powers", "modulus bits",
     {"powmod": BASELINES, "powmod_even": BASELINES, "rsa_decrypt": ("openssl",)}),
    ("gcd", "GCD and modular inverse", "operand bits", {"gcd": BASELINES, "modinv": BASELINES}),
    ("decimal", "Decimal conversions", "decimal digits", {"dec2huge": BASELINES, "huge2dec": BASELINES}),
]

Y_TICKS = [0.25, 0.5, 0.75, 1, 1.25, 1.5, 2, 3, 4, 6, 8, 12, 16, 24, 32]

UNIT_SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


@dataclass
class Build:
    label: str
    context: dict
    # (group, args) -> impl -> median real time in seconds
    rows: dict = field(default_factory=lambda: defaultdict(dict))


def load(label: str, path: Path) -> Build:
    data = json.loads(path.read_text())
    build = Build(label, data.get("context", {}))
    for run in data.get("benchmarks", []):
        if run.get("error_occurred"):
            continue
        median = run.get("run_type") == "aggregate" and run.get("aggregate_name") == "median"
        single = run.get("run_type") == "iteration" and run.get("repetitions", 1) <= 1
        if not (median or single):
            continue
        parts = run["run_name"].split("/")
        if len(parts) < 3:
            continue
        group, impl, args = parts[0], parts[1], "/".join(parts[2:])
        build.rows[(group, args)][impl] = run["real_time"] * UNIT_SECONDS[run["time_unit"]]
    return build


def size_of(group: str, args: str) -> float | None:
    """The x coordinate of a row, or None when the family leaves it out."""
    try:
        nums = [int(a) for a in args.split("/")]
    except ValueError:
        return None
    if group in ("div", "mod"):
        return float(nums[0]) if len(nums) == 2 and nums[0] == 2 * nums[1] else None
    return float(nums[0]) if len(nums) == 1 else None


def series(build: Build, groups: dict[str, tuple[str, ...]]):
    """{(group, impl, baseline): [(x, ratio, time, baseline time)]} of one family."""
    out = defaultdict(list)
    for (group, args), impls in build.rows.items():
        if group not in groups:
            continue
        x = size_of(group, args)
        if x is None:
            continue
        for base in groups[group]:
            if base not in impls:
                continue
            for impl, t in impls.items():
                if impl in BASELINES or impl == "kernel":
                    continue
                out[(group, impl, base)].append((x, t / impls[base], t, impls[base]))
    for points in out.values():
        points.sort()
    return dict(sorted(out.items()))


def human(seconds: float) -> str:
    for unit, scale in (("ns", 1e-9), ("us", 1e-6), ("ms", 1e-3)):
        if seconds < scale * 1000:
            return f"{seconds / scale:.3g} {unit}"
    return f"{seconds:.3g} s"


def print_tables(builds: list[Build]) -> None:
    for stem, title, xlabel, groups in FAMILIES:
        for build in builds:
            lines = series(build, groups)
            if not lines:
                continue
            print(f"{title}, {build.label}\n")
            print(f"| operation | {xlabel} | ZELPH | baseline | ZELPH / baseline |")
            print("|---|---:|---:|---:|---:|")
            for (group, impl, base), points in lines.items():
                for x, ratio, t, tb in points:
                    print(f"| {group} `{impl}` | {x:.0f} | {human(t)} | {base} {human(tb)} | {ratio:.2f} |")
            print()


def draw(builds: list[Build], out: Path) -> list[Path]:
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from matplotlib.ticker import FixedLocator, FuncFormatter, NullFormatter

    # Reproducible SVGs: fixed element ids, no creation date.
    matplotlib.rcParams["svg.hashsalt"] = "zelph-bench"
    matplotlib.rcParams["svg.fonttype"] = "none"
    out.mkdir(parents=True, exist_ok=True)
    written = []
    for stem, title, xlabel, groups in FAMILIES:
        per_build = [(b, series(b, groups)) for b in builds]
        per_build = [(b, s) for b, s in per_build if s]
        if not per_build:
            continue
        ratios = [p[1] for _, s in per_build for pts in s.values() for p in pts]
        lo = min(0.5, min(ratios) / 1.15)
        hi = max(2.0, max(ratios) * 1.15)
        fig, axes = plt.subplots(1, len(per_build), figsize=(6.4 * len(per_build), 4.4), squeeze=False,
                                 sharey=True)
        colours = {}
        for ax, (build, lines) in zip(axes[0], per_build):
            for (group, impl, base), points in lines.items():
                key = (group, impl)
                if key not in colours:
                    colours[key] = f"C{len(colours) % 10}"
                xs = [p[0] for p in points]
                ys = [p[1] for p in points]
                ax.plot(xs, ys, color=colours[key], marker="o" if base == "gmp" else "s",
                        linestyle="-" if base == "gmp" else "--", linewidth=1.6, markersize=4,
                        label=f"{group} {impl} / {'GMP' if base == 'gmp' else 'OpenSSL'}")
            ax.axhline(1.0, color="0.3", linewidth=0.8)
            ax.set_xscale("log", base=10 if stem == "decimal" else 2)
            ax.set_yscale("log", base=2)
            ax.set_ylim(lo, hi)
            ax.yaxis.set_major_locator(FixedLocator([v for v in Y_TICKS if lo <= v <= hi]))
            ax.yaxis.set_major_formatter(FuncFormatter(lambda v, _: f"{v:g}"))
            ax.yaxis.set_minor_formatter(NullFormatter())
            ax.xaxis.set_major_formatter(FuncFormatter(lambda v, _: f"{v:,.0f}"))
            ax.tick_params(axis="x", labelrotation=30)
            ax.grid(True, which="major", linewidth=0.4, color="0.85")
            ax.set_xlabel(xlabel)
            ax.set_title(f"{build.label}", fontsize=10)
            ax.legend(fontsize=7, loc="upper left")
        axes[0][0].set_ylabel("time / baseline time (below 1: faster)")
        fig.suptitle(f"{title}: median time relative to the baseline in the same run", fontsize=11)
        fig.tight_layout()
        path = out / f"{stem}.svg"
        fig.savefig(path, format="svg", metadata={"Date": None})
        plt.close(fig)
        written.append(path)
    return written


def main(argv: list[str]) -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", action="append", required=True, metavar="LABEL=FILE",
                    help="a build's label and its JSON output (repeat for each build, in panel order)")
    ap.add_argument("--out", type=Path, default=Path(__file__).resolve().parent / "figures",
                    help="folder of the SVGs (default: bench/figures)")
    ap.add_argument("--table", action="store_true", help="print Markdown tables instead of drawing")
    args = ap.parse_args(argv)
    builds = []
    for spec in args.build:
        label, sep, path = spec.partition("=")
        if not sep or not label or not path:
            ap.error(f"--build takes LABEL=FILE, not {spec!r}")
        builds.append(load(label, Path(path)))
    if args.table:
        print_tables(builds)
        return 0
    for path in draw(builds, args.out):
        print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
