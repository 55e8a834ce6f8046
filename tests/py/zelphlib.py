"""The helpers the host tests share, over the zelph package (bindings/python).

Tests call the exports through the package: `Z = z.package()`, then
`Z.add(0, 1, 2)`. `z.run("ZP_ADD", 0, 1, 2)` (the result) and `z.call(...)`
(the result and every argument's value after the call) remain for tests
written against them, also for exports the package's table does not know yet.
`library()` is the bare ctypes library (no argtypes) for tests that poke at
the ABI itself. Random data: seeded_random (ZELPH_SEED), random_bytes,
ragged, random_operand.
"""
import ctypes
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bindings", "python"))
import zelph  # noqa: E402

_int32 = ctypes.c_int32
_raw = None


def package():
    """The zelph.Zelph object of the library under test."""
    return zelph.load()


def library():
    global _raw
    if _raw is None:
        lib = ctypes.CDLL(package().path)
        lib.SysAllocStringByteLen.restype = ctypes.c_void_p
        lib.SysAllocStringByteLen.argtypes = [ctypes.c_char_p, ctypes.c_uint32]
        lib.SysStringByteLen.restype = ctypes.c_uint32
        lib.SysStringByteLen.argtypes = [ctypes.c_void_p]
        lib.SysFreeString.argtypes = [ctypes.c_void_p]
        lib.ZP_GETREG.restype = ctypes.c_void_p
        lib.ZP_GETREGASCIIZ1.restype = ctypes.c_ssize_t
        _raw = lib
    return _raw


def call(name, *ints):
    """Calls an export whose arguments are all int32 by reference; returns
    (result, values written back)."""
    if name in zelph.EXPORTS:
        return package().invoke(name, *ints)
    # An export the package's table does not know yet (see
    # tools/hostgen.py python): called bare.
    refs = [_int32(v) for v in ints]
    fn = getattr(library(), name)
    fn.restype = _int32
    result = fn(*[ctypes.byref(r) for r in refs])
    return result, [r.value for r in refs]


def run(name, *ints):
    """Like call(), returning only the result."""
    return call(name, *ints)[0]


def put(r, data: bytes):
    """Register r := data (exact bytes, zero bytes included)."""
    package().put(r, data)


def get(r) -> bytes:
    """The bytes of register r."""
    return package().get(r)


limbs_of = zelph.limbs_of
value_of = zelph.value_of


def error_word():
    return run("ZP_GETGLOBALERROR")


def seeded_random():
    """A random.Random with a printed seed, overridable by ZELPH_SEED."""
    seed = int(os.environ.get("ZELPH_SEED", "20261222"))
    print(f"ZELPH_SEED={seed}")
    return random.Random(seed)


def random_bytes(rng, n) -> bytes:
    return bytes(rng.getrandbits(8) for _ in range(n))


def ragged(rng, data: bytes, chance: float = 0.2) -> bytes:
    """With the given chance, 1 to 3 random bytes beyond the last whole limb."""
    if rng.random() < chance:
        data += random_bytes(rng, rng.randint(1, 3))
    return data


def random_operand(rng, max_words):
    """Random value with a random stored length, long runs of 0 and 1 bits in
    the mix, and sometimes high zero limbs."""
    words = rng.randint(1, max_words)
    kind = rng.random()
    if kind < 0.2:
        value = (1 << (32 * words)) - 1 - (rng.getrandbits(32 * words) & rng.getrandbits(32 * words) & rng.getrandbits(8))
    elif kind < 0.35:
        value = 1 << rng.randrange(32 * words)
    elif kind < 0.5:
        value = rng.getrandbits(32 * words) & ~((1 << rng.randrange(32 * words)) - 1)
    else:
        value = rng.getrandbits(32 * words)
    extra = rng.choice([0, 0, 0, 1, 2])
    return value, limbs_of(value, words + extra)
