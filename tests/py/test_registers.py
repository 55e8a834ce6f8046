"""Register transfers and byte-string operations through the shared library,
called with ctypes as a host does, against plain Python slicing and a
transcription of the layout rules of ZP_BREAKSTRING."""
import ctypes
import struct
import unittest

import zelphlib as z  # first: it puts bindings/python on the path
import zelph  # noqa: E402

Z = z.package()

INT32_MIN, INT32_MAX = -(2**31), 2**31 - 1


def layout(text: bytes, w: int, s: int, g: int) -> bytes:
    """Groups of w bytes with s spaces after each full group (and before the
    first when w = 1), then "\\r\\n" after every g groups, as the insertion
    loops define it; w = 0 counts as 1, a line length <= 0 makes no lines."""
    if w == 0:
        w = 1
    t = bytearray(text)
    sep = b" " * s if s > 0 else b""
    if 0 < w < len(t):
        c = (len(t) // w) * w + 1
        while c >= w:
            t[c - 1:c - 1] = sep
            c -= w
    if g > 0:
        d = g * (s + w)
        if 0 < d < len(t):
            e = (len(t) // d) * d + 1
            while e >= d:
                t[e - 1:e - 1] = b"\r\n"
                e -= d
    return bytes(t)


class Handles(unittest.TestCase):
    def test_handle_layout_and_round_trip(self):
        lib = z.library()
        rng = z.seeded_random()
        for n in [0, 1, 2, 3, 17, 4096, 70000]:
            data = z.random_bytes(rng, n)
            h = lib.SysAllocStringByteLen(data, n)
            self.assertTrue(h)
            # The 32-bit byte count sits in the 4 bytes before the data, and
            # a zero byte follows it.
            self.assertEqual(struct.unpack("<I", ctypes.string_at(h - 4, 4))[0], n)
            self.assertEqual(ctypes.string_at(h, n + 1), data + b"\0")
            ref = ctypes.c_void_p(h)
            r = ctypes.c_int32(2)
            self.assertEqual(lib.ZP_PUTREG(ctypes.byref(ref), ctypes.byref(r)), 0)
            lib.SysFreeString(h)
            self.assertEqual(Z.get(2), data)
            out = lib.ZP_GETREG(ctypes.byref(r))
            if n == 0:
                self.assertIsNone(out)
                continue
            self.assertEqual(lib.SysStringByteLen(out), n)
            self.assertEqual(struct.unpack("<I", ctypes.string_at(out - 4, 4))[0], n)
            self.assertEqual(ctypes.string_at(out, n + 1), data + b"\0")
            lib.SysFreeString(out)


class Transfers(unittest.TestCase):
    def test_zero_terminated_both_ways(self):
        lib = z.library()
        r = ctypes.c_int32(3)
        for text in [b"", b"abc", b"a\0b", b"\0", b"x" * 1000]:
            self.assertEqual(lib.ZP_PUTREGASCIIZ(ctypes.c_char_p(text), ctypes.byref(r)), 0)
            self.assertEqual(Z.get(3), text.split(b"\0")[0])
        for reg in [b"", b"abc", b"a\0b", b"\0\0"]:
            Z.put(3, reg)
            buf = ctypes.create_string_buffer(b"#" * 16, 16)
            self.assertEqual(lib.ZP_GETREGASCIIZ2(ctypes.byref(r), buf), 0)
            head = reg.split(b"\0")[0]
            self.assertEqual(buf.raw[: len(head) + 2], head + b"\0#")

    def test_bytes_and_positions(self):
        rng = z.seeded_random()
        for n in [0, 1, 2, 5, 64]:
            data = z.random_bytes(rng, n)
            Z.put(4, data)
            self.assertEqual(Z.reggetlen(4), n)
            for i in list(range(-n - 2, n + 3)) + [INT32_MIN, INT32_MAX]:
                want = data[i - 1] if 1 <= i <= n else data[i] if -n <= i <= -1 else -1
                self.assertEqual(Z.getregbyte(4, i), want, (n, i))

    def test_moves(self):
        Z.put(1, b"first\0")
        Z.put(2, b"second")
        self.assertEqual(Z.swapreg(1, 2), 0)
        self.assertEqual((Z.get(1), Z.get(2)), (b"second", b"first\0"))
        self.assertEqual(Z.copyreg(2, 1), 0)
        self.assertEqual(Z.get(1), b"first\0")
        self.assertEqual(Z.regclear(1), 0)
        self.assertEqual(Z.get(1), b"")


class ByteOps(unittest.TestCase):
    def test_random_against_slicing(self):
        rng = z.seeded_random()
        for _ in range(300):
            a = z.random_bytes(rng, rng.randrange(0, 40))
            b = z.random_bytes(rng, rng.randrange(0, 10))
            Z.put(1, a)
            Z.put(2, b)
            self.assertEqual(Z.regreverse(1, 3), 0)
            self.assertEqual(Z.get(3), a[::-1])
            Z.put(3, b"old")
            rc = Z.regchangeendian(1, 3)
            if len(a) % 4:
                self.assertEqual((rc, Z.get(3)), (1, b"old"))
            else:
                want = b"".join(a[i:i + 4][::-1] for i in range(0, len(a), 4))
                self.assertEqual((rc, Z.get(3)), (0, want))
            self.assertEqual(Z.regconcatreg(1, 2, 3), 0)
            self.assertEqual(Z.get(3), a + b)
            n = rng.choice([rng.randrange(-5, 45), INT32_MIN, INT32_MAX])
            self.assertEqual(Z.regsplit(1, n, 4, 5), 0)
            k = min(max(n, 0), len(a))
            self.assertEqual((Z.get(4), Z.get(5)), (a[:k], a[k:]))
            digits = bytes(rng.choice(b"0000123") for _ in range(rng.randrange(0, 8)))
            Z.put(6, digits)
            self.assertEqual(Z.trimlzeroes(6, 6), 0)
            self.assertEqual(Z.get(6), digits.lstrip(b"0") or b"0")
        self.assertEqual(Z.error_word(), 0)

    def test_breakstring_against_transcription(self):
        rng = z.seeded_random()
        for _ in range(2000):
            text = bytes(rng.choice(b"ABCDEFGH") for _ in range(rng.randrange(0, 50)))
            w = rng.randrange(-3, 12)
            s = rng.randrange(-4, 6)
            g = rng.randrange(-3, 6)
            Z.put(1, text)
            rc, (_, w_after, _, _, _) = Z.invoke("ZP_BREAKSTRING", 1, w, s, g, 2)
            self.assertEqual(rc, 0)
            self.assertEqual(Z.get(2), layout(text, w, s, g), (text, w, s, g))
            self.assertEqual(w_after, 1 if w == 0 else w)

    def test_breakstring_refuses_results_over_256_mib(self):
        Z.put(1, b"ABCDEFGH")
        Z.put(2, b"old")
        for w, s, g in [(4, INT32_MAX, 0), (0, 1 << 28, 0), (1, 1 << 27, INT32_MAX)]:
            rc, (_, w_after, _, _, _) = Z.invoke("ZP_BREAKSTRING", 1, w, s, g, 2)
            self.assertEqual((rc, w_after, Z.get(2)), (-1, w, b"old"), (w, s, g))
        # Nothing to insert: huge arguments are harmless.
        rc, _ = Z.invoke("ZP_BREAKSTRING", 1, 8, INT32_MAX, INT32_MAX, 2)
        self.assertEqual((rc, Z.get(2)), (0, b"ABCDEFGH"))


if __name__ == "__main__":
    unittest.main()
