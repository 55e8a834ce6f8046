#!/usr/bin/env python3
"""Peak memory of the largest calls, each in a process of its own.

    python3 bench/peak_memory.py [path/to/libzelph.so]

For every case the inputs are put into registers first; then the resident
set size is read, the peak reset to it (/proc/self/clear_refs), the call made and the
peak read afterwards. "peak" is the growth of the peak over the resident size before
the call: the memory the call itself needed at its worst, results included.
"data" is the size of the call's inputs and outputs; the last column is
their ratio. Python's int is the oracle of the arithmetic cases.
"""
import ctypes
import multiprocessing
import os
import random
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bindings", "python"))
import zelph  # noqa: E402

LIB = sys.argv[1] if len(sys.argv) > 1 else None
if hasattr(sys, "set_int_max_str_digits"):
    sys.set_int_max_str_digits(0)


def status_kib(field):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise KeyError(field)


def reset_peak():
    # Linux: 5 in clear_refs sets the peak resident size back to the current.
    with open("/proc/self/clear_refs", "w") as f:
        f.write("5")


def little(n):
    return n.to_bytes(max(4, (n.bit_length() + 31) // 32 * 4), "little")


def case_transfer(z):
    data = random.Random(1).randbytes(16 << 20)
    z.put(0, data)
    return (lambda: z.copyreg(0, 1)), 2 * len(data), lambda: z.get(1) == data


def case_prime(z):
    return (lambda: z.generateprime(8192, 2, 0)), 1024, lambda: z.reggetlen(0) == 1024


def case_dec2huge(z):
    rng = random.Random(2)
    text = "1" + "".join(rng.choice("0123456789") for _ in range(10 ** 6 - 1))
    z.put(0, text.encode())
    return (lambda: z.dec2huge(0, 1)), len(text) + len(text) * 415 // 1000, lambda: z.get_int(1) == int(text)


def case_huge2dec(z):
    n = random.Random(3).getrandbits(3321928)  # a million digits
    z.put_int(0, n)
    return (lambda: z.huge2dec(0, 1)), 415 * 10 ** 3 + 10 ** 6, lambda: z.get(1) == str(n).encode()


def case_mul(z):
    rng = random.Random(4)
    a, b = rng.getrandbits(10 ** 7), rng.getrandbits(10 ** 7)
    z.put_int(0, a)
    z.put_int(1, b)
    return (lambda: z.mul(0, 1, 2)), 4 * 10 ** 7 // 8, lambda: z.get_int(2) == a * b


CASES = [
    ("16 MiB register copy (ZP_COPYREG)", case_transfer),
    ("8192-bit prime (ZP_GENERATEPRIME, 2 rounds)", case_prime),
    ("10^6 digits to a number (ZP_DEC2HUGE)", case_dec2huge),
    ("a number to 10^6 digits (ZP_HUGE2DEC)", case_huge2dec),
    ("10^7 x 10^7-bit product (ZP_MUL)", case_mul),
]


def measure(index, queue):
    # Every block of 128 KiB or more mapped and unmapped on its own, so the
    # resident size follows the live allocations (glibc: M_TRIM_THRESHOLD -1,
    # M_MMAP_THRESHOLD -3).
    libc = ctypes.CDLL(None)
    libc.mallopt(-1, 128 << 10)
    libc.mallopt(-3, 128 << 10)
    z = zelph.load(LIB)
    call, data, check = CASES[index][1](z)
    reset_peak()
    before = status_kib("VmRSS")
    t0 = time.monotonic()
    result = call()
    seconds = time.monotonic() - t0
    peak = status_kib("VmHWM")
    queue.put((result, max(0, peak - before) * 1024, data, seconds, check()))


def main():
    print("| call | result | peak | data | peak / data | time |")
    print("|---|---:|---:|---:|---:|---:|")
    for i, (name, _) in enumerate(CASES):
        queue = multiprocessing.Queue()
        p = multiprocessing.Process(target=measure, args=(i, queue))
        p.start()
        result, peak, data, seconds, ok = queue.get()
        p.join()
        print(f"| {name} | {result}{'' if ok else ' (WRONG)'} | {peak / 2**20:.2f} MiB | {data / 2**20:.2f} MiB "
              f"| {peak / data:.1f} | {seconds:.2f} s |")


if __name__ == "__main__":
    main()
