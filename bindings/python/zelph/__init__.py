"""ctypes binding of the ZELPH huge-integer and crypto library.

    import zelph
    z = zelph.load()                 # or zelph.load("/path/to/libzelph.so")
    z.put_int(0, 2**100); z.put_int(1, 3)
    z.mul(0, 1, 2)                   # ZP_MUL(0, 1, 2): every export is a method
    z.get_int(2) == 3 * 2**100

Every export of zelph.h is declared with its exact argtypes and restype
(generated into zelph._exports) and offered as a method named after it
without "ZP_", in lower case. Methods take Python ints for register indices
and counts; text, handle and address arguments take bytes (str is encoded as
UTF-8); trailing arguments the export writes back may be left out (they
start at 0; a buffer is sized to the register of the first argument). A method
returns the export's result; when the export writes values back it returns
(result, value, ...) with those values in argument order. A handle result is
returned as bytes (or None for a null handle) and freed. The library's
refusals are results and error bits (ErrorBits), never exceptions; only
misuse of the binding itself raises (TypeError, ValueError, ZelphError).
"""
import ctypes
import enum
import os
import sys

from ._exports import EXPORTS

__all__ = ["EXPORTS", "ErrorBits", "LibraryNotFound", "Zelph", "ZelphError", "find_library", "load",
           "VERSION"]

VERSION = 103
_TEXT_LIMIT = 1 << 24


class ZelphError(Exception):
    """Misuse of the binding, or a library that is not the expected one."""


class LibraryNotFound(ZelphError, OSError):
    pass


class ErrorBits(enum.IntFlag):
    """The bits of the global error word (ZP_GETGLOBALERROR)."""

    NONE = 0
    DIV_BY_ZERO = 0x1
    NO_INVERSE = 0x2
    RSA_KEY_SIZE = 0x4
    SUB_NEGATIVE = 0x8
    RSA_ENCRYPT = 0x10
    RSA_DECRYPT = 0x20
    AES_CBC_ENCRYPT = 0x40
    AES_CBC_DECRYPT = 0x80
    AES_ECB_ENCRYPT = 0x100
    AES_ECB_DECRYPT = 0x200
    AES_1BLOCK_ENCRYPT = 0x400
    AES_1BLOCK_DECRYPT = 0x800
    BASE64_LENGTH = 0x1000
    DH_PARAMETER = 0x2000
    BYTE_RANGE = 0x4000
    ARC4_KEY = 0x8000

    def describe(self):
        """One line naming every bit that is set and what it means."""
        parts = [f"0x{b.value:X} {b.name}: {_MEANINGS[b.value]}" for b in ErrorBits
                 if b.value and self & b.value == b.value]
        unknown = int(self) & ~0xFFFF
        if unknown:
            parts.append(f"0x{unknown:X}: bits no export sets")
        return "; ".join(parts) if parts else "no error"


_MEANINGS = {
    0x1: "ZP_DIV: the divisor is zero",
    0x2: "ZP_MODINV: no inverse exists",
    0x4: "ZP_GENERATERSAKEYS: the key size was rounded down to a multiple of 8",
    0x8: "ZP_SUB: the first operand is less than the second",
    0x10: "ZP_ENCRYPT_RSA: input length not a multiple of 4, or modulus below the input",
    0x20: "ZP_DECRYPT_RSA: input length not a multiple of 4, or modulus below the input",
    0x40: "ZP_ENCRYPT_AES_CBC: key not 16, 24 or 32 bytes, or IV not empty and not 16 bytes",
    0x80: "ZP_DECRYPT_AES_CBC: key not 16, 24 or 32 bytes, or input not whole blocks",
    0x100: "ZP_ENCRYPT_AES_ECB: key not 16, 24 or 32 bytes",
    0x200: "ZP_DECRYPT_AES_ECB: key not 16, 24 or 32 bytes, or input not whole blocks",
    0x400: "ZP_ENCRYPT_AES_1BLOCK: key not 16, 24 or 32 bytes, or input not 16 bytes",
    0x800: "ZP_DECRYPT_AES_1BLOCK: key not 16, 24 or 32 bytes, or input not 16 bytes",
    0x1000: "ZP_BASE642HUGE: the kept characters are not a multiple of 4",
    0x2000: "ZP_DH_STEP1, ZP_DH_STEP2: a parameter is out of range",
    0x4000: "ZP_REGCONCATBYTE: the byte value is outside 0..255",
    0x8000: "ZP_ENCRYPT_ARC4, ZP_DECRYPT_ARC4: key longer than 256 bytes (cut), or empty output",
}

_WINDOWS = os.name == "nt"
_ARGTYPES = {
    "i32": ctypes.POINTER(ctypes.c_int32),
    "i32_io": ctypes.POINTER(ctypes.c_int32),
    "addr": ctypes.POINTER(ctypes.c_ssize_t),
    "addr_out": ctypes.POINTER(ctypes.c_ssize_t),
    "text": ctypes.c_char_p,
    "buffer": ctypes.c_char_p,
    "handle": ctypes.POINTER(ctypes.c_void_p),
}
_RESTYPES = {"i32": ctypes.c_int32, "addr": ctypes.c_ssize_t, "handle": ctypes.c_void_p}
_WRITTEN = ("i32_io", "addr_out", "buffer")
_OPTIONAL = _WRITTEN  # may be left out at the end: they start at 0 (a buffer is sized)


def _library_names():
    if _WINDOWS:
        return ["ZELPH.dll"]
    if sys.platform == "darwin":
        return ["libzelph.dylib"]
    return ["libzelph.so", "libzelph.so.1"]


def find_library(path=None):
    """The library file to load: `path`, else $ZELPH_LIBRARY, else the
    package's folder, else the build folder of the checkout around it."""
    if path:
        return os.fspath(path)
    env = os.environ.get("ZELPH_LIBRARY")
    if env:
        return env
    here = os.path.dirname(os.path.abspath(__file__))
    checkout_build = os.path.normpath(os.path.join(here, "..", "..", "..", "build"))
    for folder in (here, checkout_build):
        for name in _library_names():
            candidate = os.path.join(folder, name)
            if os.path.isfile(candidate):
                return candidate
    raise LibraryNotFound("the ZELPH library was not found: pass its path to zelph.load(), set "
                          "ZELPH_LIBRARY, or build it into the checkout's build/ folder")


def _int32(value, what):
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{what} must be an int, not {type(value).__name__}")
    if not -(2**31) <= value < 2**31:
        raise ValueError(f"{what} = {value} does not fit in 32 bits")
    return ctypes.c_int32(value)


def _bytes(value, what):
    if isinstance(value, str):
        return value.encode("utf-8")
    if isinstance(value, (bytes, bytearray, memoryview)):
        return bytes(value)
    raise TypeError(f"{what} must be bytes or str, not {type(value).__name__}")


class Zelph:
    """The loaded library. Registers and the error word are process-wide, so
    every Zelph object of a process sees the same register file."""

    def __init__(self, path=None):
        self.path = find_library(path)
        if _WINDOWS and hasattr(os, "add_dll_directory"):
            self._dll_dir = os.add_dll_directory(os.path.dirname(os.path.abspath(self.path)))
        loader = ctypes.WinDLL if _WINDOWS and ctypes.sizeof(ctypes.c_void_p) == 4 else ctypes.CDLL
        try:
            self.lib = loader(self.path)
        except OSError as e:
            raise LibraryNotFound(f"cannot load {self.path}: {e}") from e
        version_fn = getattr(self.lib, "ZP_VERSION", None)
        if version_fn is None:
            raise ZelphError(f"{self.path} has no ZP_VERSION: not the ZELPH library")
        version_fn.restype, version_fn.argtypes = ctypes.c_int32, []
        version = version_fn()
        if version != VERSION:
            raise ZelphError(f"{self.path} is version {version}; this binding needs {VERSION}")
        self._functions = {}
        for name, (result, args) in EXPORTS.items():
            fn = getattr(self.lib, name, None)
            if fn is None:
                raise ZelphError(f"{self.path} does not export {name}")
            fn.restype = _RESTYPES[result]
            fn.argtypes = [_ARGTYPES[kind] for _, kind in args]
            self._functions[name] = fn
        strings = ctypes.windll.oleaut32 if _WINDOWS else self.lib
        self._alloc = strings.SysAllocStringByteLen
        self._alloc.restype = ctypes.c_void_p
        self._alloc.argtypes = [ctypes.c_char_p, ctypes.c_uint32]
        self._length = strings.SysStringByteLen
        self._length.restype = ctypes.c_uint32
        self._length.argtypes = [ctypes.c_void_p]
        self._free = strings.SysFreeString
        self._free.restype = None
        self._free.argtypes = [ctypes.c_void_p]

    def __getattr__(self, attr):
        name = "ZP_" + attr.upper()
        if attr.islower() and name in EXPORTS:
            def method(*args):
                return self.call(name, *args)
            method.__name__ = attr
            method.__doc__ = f"{name}({', '.join(a for a, _ in EXPORTS[name][1])})"
            return method
        raise AttributeError(attr)

    def __dir__(self):
        return sorted(set(super().__dir__()) | {n[3:].lower() for n in EXPORTS})

    def invoke(self, name, *args):
        """Calls export `name`: returns (result, [every argument's value
        after the call]). Bytes results and written buffers come as bytes."""
        if name not in EXPORTS:
            raise ZelphError(f"{name} is not an export of this binding")
        result_kind, params = EXPORTS[name]
        if len(args) > len(params) or any(k not in _OPTIONAL for _, k in params[len(args):]):
            raise TypeError(f"{name} takes {len(params)} arguments "
                            f"({', '.join(a for a, _ in params)}), not {len(args)}")
        args = list(args) + [None] * (len(params) - len(args))
        cargs, refs, handles, keep = [], [], [], []
        for (pname, kind), value in zip(params, args):
            what = f"{name} argument {pname}"
            if kind in ("i32", "i32_io"):
                ref = _int32(0 if value is None and kind == "i32_io" else value, what)
                cargs.append(ctypes.byref(ref))
            elif kind in ("addr", "addr_out"):
                if value is None:
                    value = 0
                if isinstance(value, (bytes, bytearray, memoryview, str)):
                    buf = ctypes.create_string_buffer(_bytes(value, what))
                    keep.append(buf)
                    value = ctypes.addressof(buf)
                elif isinstance(value, bool) or not isinstance(value, int):
                    raise TypeError(f"{what} must be an address (int) or bytes")
                ref = ctypes.c_ssize_t(value)
                cargs.append(ctypes.byref(ref))
            elif kind == "text":
                ref = None if value is None else ctypes.c_char_p(_bytes(value, what))
                cargs.append(ref)
            elif kind == "buffer":
                if value is None:
                    # The buffer takes min(length, 16 MiB) + 1 bytes of the
                    # register named by the first argument.
                    length = self._functions["ZP_REGGETLEN"](ctypes.byref(_int32(args[0], what)))
                    value = max(0, min(length, _TEXT_LIMIT)) + 1
                if isinstance(value, bool) or not isinstance(value, int) or value < 1:
                    raise TypeError(f"{what} must be left out or be a buffer size (int >= 1)")
                ref = ctypes.create_string_buffer(value)
                cargs.append(ref)
            else:  # handle
                handle = None
                if value is not None:
                    data = _bytes(value, what)
                    handle = self._alloc(data, len(data))
                    if not handle:
                        raise MemoryError("SysAllocStringByteLen failed")
                    handles.append(handle)
                ref = ctypes.c_void_p(handle)
                cargs.append(ctypes.byref(ref))
            refs.append((kind, ref))
        try:
            result = self._functions[name](*cargs)
        finally:
            for h in handles:
                self._free(h)
        if result_kind == "handle":
            if result:
                data = ctypes.string_at(result, self._length(result))
                self._free(result)
                result = data
            else:
                result = None
        values = []
        for kind, ref in refs:
            if kind == "buffer":
                values.append(ref.value)
            elif kind == "text":
                values.append(None if ref is None else ref.value)
            else:
                values.append(ref.value)
        return result, values

    def call(self, name, *args):
        """As invoke(), returning the result alone, or (result, value, ...)
        with the values the export writes back."""
        result, values = self.invoke(name, *args)
        written = [v for (_, kind), v in zip(EXPORTS[name][1], values) if kind in _WRITTEN]
        return (result, *written) if written else result

    # ---- the Pythonic layer ------------------------------------------------
    def put(self, reg, data):
        """Register reg := data (exact bytes, zero bytes included)."""
        data = _bytes(data, "data")
        rc = self.call("ZP_PUTREGADD", data, len(data), reg)
        if rc != 0:
            raise ZelphError(f"ZP_PUTREGADD into register {reg} returned {rc}")

    def get(self, reg):
        """The bytes of register reg."""
        rc, addr, n = self.call("ZP_GETREGADD", reg, 0, 0)
        if rc != 0:
            raise ZelphError(f"ZP_GETREGADD of register {reg} returned {rc}")
        return ctypes.string_at(addr, n)

    def put_int(self, reg, value, limbs=0):
        """Register reg := the huge integer value (at least `limbs` limbs)."""
        if isinstance(value, bool) or not isinstance(value, int) or value < 0:
            raise ValueError("a huge integer is an int >= 0")
        self.put(reg, limbs_of(value, limbs))

    def get_int(self, reg):
        """The value of register reg's whole 32-bit limbs."""
        return value_of(self.get(reg))

    def error_word(self):
        """ZP_GETGLOBALERROR as ErrorBits (reading clears the word)."""
        return ErrorBits(self.call("ZP_GETGLOBALERROR") & 0xFFFFFFFF)


def limbs_of(value, words=0):
    """The bytes of a huge integer: 32-bit little-endian limbs, at least one,
    at least `words`."""
    n = max(1, (value.bit_length() + 31) // 32, words)
    return value.to_bytes(4 * n, "little")


def value_of(data):
    """The value of the whole 32-bit limbs of data."""
    return int.from_bytes(data[: len(data) // 4 * 4], "little")


_loaded = {}


def load(path=None):
    """The library as a Zelph object (one per library file)."""
    key = find_library(path)
    if key not in _loaded:
        _loaded[key] = Zelph(key)
    return _loaded[key]
