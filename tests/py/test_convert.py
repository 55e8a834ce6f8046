"""Text conversions through the shared library, with Python's int, format()
and the base64 module as oracles."""
import base64
import sys
import unittest

import zelphlib as z  # first: it puts bindings/python on the path
import zelph  # noqa: E402

Z = z.package()

HEX_DIGITS = set(b"0123456789abcdefABCDEF")
BIN_DIGITS = set(b"01")
B64_KEPT = set(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=")
DEC_DIGITS = set(b"0123456789")

# Python limits int <-> str conversions to 4300 digits by default.
if hasattr(sys, "set_int_max_str_digits"):
    sys.set_int_max_str_digits(0)


def convert(name, data: bytes, src=0, dst=1):
    """Register dst := export(name) of data put in register src; returns
    (result code, bytes of dst)."""
    Z.put(src, data)
    rc = z.run(name, src, dst)
    return rc, Z.get(dst)


def sprinkle(rng, text: bytes, noise: bytes) -> bytes:
    """text with characters of noise strewn between its characters."""
    out = bytearray()
    for c in text:
        while rng.random() < 0.2:
            out.append(rng.choice(noise))
        out.append(c)
    return bytes(out)


class HexBin(unittest.TestCase):
    def test_random_values_against_format(self):
        rng = z.seeded_random()
        for _ in range(300):
            value, stored = z.random_operand(rng, 24)
            words = len(stored) // 4
            rc, hex_text = convert("ZP_HUGE2HEX", stored)
            self.assertEqual(rc, 0)
            self.assertEqual(hex_text, format(value, "X").zfill(8 * words).encode())
            self.assertEqual(hex_text.lower(), format(value, "x").zfill(8 * words).encode())
            rc, bin_text = convert("ZP_HUGE2BIN", stored)
            self.assertEqual(bin_text, format(value, "b").zfill(32 * words).encode())
            # And back, from lowercase text with separators in it.
            noisy = sprinkle(rng, format(value, "x").encode(), b" _-\r\n&hxG\x00\xff")
            rc, limbs = convert("ZP_HEX2HUGE", noisy)
            self.assertEqual(rc, 0)
            words = (len(format(value, "x")) + 7) // 8
            self.assertEqual(limbs, zelph.limbs_of(value, words))
            noisy = sprinkle(rng, format(value, "b").encode(), b" 2a\t\x00")
            rc, limbs = convert("ZP_BIN2HUGE", noisy)
            bits = len(format(value, "b"))
            self.assertEqual(zelph.value_of(limbs), value)
            self.assertEqual(len(limbs), 4 * ((bits + 31) // 32))

    def test_every_byte_value(self):
        for c in range(256):
            rc, limbs = convert("ZP_HEX2HUGE", bytes([0x31, c, 0x31]))
            want = 0x101 + 16 * int(chr(c), 16) if c in HEX_DIGITS else 0x11
            self.assertEqual(limbs, zelph.limbs_of(want), c)
            rc, limbs = convert("ZP_BIN2HUGE", bytes([0x31, c, 0x31]))
            want = int("1" + chr(c) + "1", 2) if c in BIN_DIGITS else 3
            self.assertEqual(limbs, zelph.limbs_of(want), c)

    def test_sixteen_mebibyte_text(self):
        rng = z.seeded_random()
        value = rng.getrandbits(64 << 20) | 1 << ((64 << 20) - 1)
        text = format(value, "x").encode()
        self.assertEqual(len(text), 16 << 20)
        rc, limbs = convert("ZP_HEX2HUGE", text)
        self.assertEqual(limbs, value.to_bytes(8 << 20, "little"))
        self.assertEqual(convert("ZP_HUGE2HEX", limbs), (0, text.upper()))

    def test_texts_without_digits_give_empty_registers(self):
        every_other_byte = bytes(c for c in range(256) if c not in HEX_DIGITS)
        self.assertEqual(convert("ZP_HEX2HUGE", every_other_byte), (0, b""))
        every_other_byte = bytes(c for c in range(256) if c not in BIN_DIGITS)
        self.assertEqual(convert("ZP_BIN2HUGE", every_other_byte), (0, b""))
        self.assertEqual(convert("ZP_HEX2HUGE", b""), (0, b""))
        self.assertEqual(convert("ZP_HUGE2HEX", b""), (0, b""))
        self.assertEqual(convert("ZP_HUGE2HEX", b"\x01\x02\x03"), (0, b""))


class Decimal(unittest.TestCase):
    def test_random_values_against_int(self):
        rng = z.seeded_random()
        for i in range(300):
            value, stored = z.random_operand(rng, 400 if i % 10 == 0 else 20)
            rc, text = convert("ZP_HUGE2DEC", stored)
            self.assertEqual((rc, text), (0, str(value).encode()))
            if value == 0:
                continue
            noisy = sprinkle(rng, b"000" + text, b" -+.,_\r\nabc\x00\xff")
            rc, limbs = convert("ZP_DEC2HUGE", noisy)
            self.assertEqual((rc, limbs), (0, zelph.limbs_of(value)))

    def test_zeros_keep_their_chunked_forms(self):
        cases = [
            (b"", zelph.limbs_of(0)),
            (b"0", zelph.limbs_of(0)),
            (b"abc", zelph.limbs_of(0)),
            (b"000", bytes(8)),
            (b"0\x00", bytes(8)),
            (b"-1 2", zelph.limbs_of(12)),
        ]
        for text, want in cases:
            self.assertEqual(convert("ZP_DEC2HUGE", text), (0, want), text)
        for stored in (b"", bytes(4), bytes(12), b"\x01\x02"):
            self.assertEqual(convert("ZP_HUGE2DEC", stored), (0, b"0"), stored)

    def test_every_byte_value(self):
        for c in range(256):
            rc, limbs = convert("ZP_DEC2HUGE", bytes([0x31, c, 0x32]))
            want = 102 + 10 * (c - 0x30) if c in DEC_DIGITS else 12
            self.assertEqual(limbs, zelph.limbs_of(want), c)

    def test_same_register_both_ways(self):
        value = 3 ** 5000
        Z.put(5, str(value).encode())
        self.assertEqual(Z.dec2huge(5, 5), 0)
        self.assertEqual(Z.get(5), zelph.limbs_of(value))
        self.assertEqual(Z.huge2dec(5, 5), 0)
        self.assertEqual(Z.get(5), str(value).encode())


class Base64(unittest.TestCase):
    def test_random_bytes_against_base64_module(self):
        rng = z.seeded_random()
        for _ in range(300):
            data = z.random_bytes(rng, rng.randrange(200))
            rc, text = convert("ZP_HUGE2BASE64", data)
            self.assertEqual((rc, text), (0, base64.b64encode(data)))
            # Mail-style line breaks, as the module writes them, are dropped.
            Z.getglobalerror()
            rc, back = convert("ZP_BASE642HUGE", base64.encodebytes(data))
            self.assertEqual((rc, back), (0, data))
            self.assertEqual(Z.error_word(), 0)

    def test_sixteen_mebibyte_text(self):
        rng = z.seeded_random()
        data = rng.randbytes(12 << 20)
        text = base64.b64encode(data)
        self.assertEqual(len(text), 16 << 20)
        self.assertEqual(convert("ZP_HUGE2BASE64", data), (0, text))
        self.assertEqual(convert("ZP_BASE642HUGE", text), (0, data))

    def test_every_byte_value(self):
        for c in range(256):
            Z.getglobalerror()
            rc, data = convert("ZP_BASE642HUGE", b"Zm9v" + bytes([c]) + b"YmFy")
            if c in B64_KEPT:
                self.assertEqual(rc, 1, c)
                self.assertEqual(Z.error_word(), 0x1000, c)
            else:
                self.assertEqual((rc, data), (0, b"foobar"), c)
                self.assertEqual(Z.error_word(), 0, c)

    def test_padding_ends_decoding_and_counts_are_checked(self):
        cases = [
            (b"Zg==Zm9v", 0, b"f"),
            (b"Zm8=Zm9v", 0, b"fo"),
            (b"Zm9vY", 1, b"foo"),
            (b"Zm9vZg=", 1, b"foo"),
            (b"=", 1, b""),
            (b"", 0, b""),
        ]
        for text, rc_want, data_want in cases:
            Z.getglobalerror()
            self.assertEqual(convert("ZP_BASE642HUGE", text), (rc_want, data_want), text)
            self.assertEqual(Z.error_word(), 0x1000 if rc_want else 0, text)


if __name__ == "__main__":
    unittest.main()
