"""ctypes access to the built shared library, the way a host program calls it.

Every export takes its arguments by reference; these helpers wrap that so tests
read as plain calls: `lib.call("ZP_ADD", 0, 1, 2)` passes pointers to three
int32 values and returns the export's result.
"""
import ctypes
import os
import random

_int32 = ctypes.c_int32
_intptr = ctypes.c_ssize_t

_lib = None


def library():
    global _lib
    if _lib is None:
        path = os.environ.get("ZELPH_LIBRARY")
        if not path:
            here = os.path.dirname(os.path.abspath(__file__))
            path = os.path.join(here, "..", "..", "build", "libzelph.so")
        lib = ctypes.CDLL(path)
        lib.SysAllocStringByteLen.restype = ctypes.c_void_p
        lib.SysAllocStringByteLen.argtypes = [ctypes.c_char_p, ctypes.c_uint32]
        lib.SysStringByteLen.restype = ctypes.c_uint32
        lib.SysStringByteLen.argtypes = [ctypes.c_void_p]
        lib.SysFreeString.argtypes = [ctypes.c_void_p]
        lib.ZP_GETREG.restype = ctypes.c_void_p
        lib.ZP_GETREGASCIIZ1.restype = _intptr
        _lib = lib
    return _lib


def call(name, *ints):
    """Calls an export whose arguments are all int32 by reference; returns
    (result, values written back)."""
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
    buf = ctypes.create_string_buffer(data, len(data))
    addr = _intptr(ctypes.addressof(buf))
    n = _int32(len(data))
    reg = _int32(r)
    rc = library().ZP_PUTREGADD(ctypes.byref(addr), ctypes.byref(n), ctypes.byref(reg))
    assert rc == 0, rc


def get(r) -> bytes:
    """The bytes of register r."""
    addr = _intptr()
    n = _int32()
    reg = _int32(r)
    rc = library().ZP_GETREGADD(ctypes.byref(reg), ctypes.byref(addr), ctypes.byref(n))
    assert rc == 0, rc
    return ctypes.string_at(addr.value, n.value)


def limbs_of(value: int, words: int = 0) -> bytes:
    """The huge-integer bytes of value: 32-bit little-endian limbs, at least
    one, at least `words`."""
    n = max(1, (value.bit_length() + 31) // 32, words)
    return value.to_bytes(4 * n, "little")


def value_of(data: bytes) -> int:
    """The value of the whole 32-bit limbs of data."""
    return int.from_bytes(data[: len(data) // 4 * 4], "little")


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
