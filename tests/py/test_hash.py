"""Digest exports and the digest self-tests through the shared library, with
Python's zlib and hashlib as oracles."""
import hashlib
import unittest
import zlib

import zelphlib as z


def crc_bytes(data: bytes) -> bytes:
    return zlib.crc32(data).to_bytes(4, "big")


DIGESTS = [
    ("ZP_HASH_CRC32", crc_bytes),
    ("ZP_HASH_MD5", lambda d: hashlib.md5(d).digest()),
    ("ZP_HASH_SHA_1", lambda d: hashlib.sha1(d).digest()),
    ("ZP_HASH_SHA_256", lambda d: hashlib.sha256(d).digest()),
]

SELF_TESTS = ["ZP_CHECKTESTVECTORS_MD5", "ZP_CHECKTESTVECTORS_SHA_1", "ZP_CHECKTESTVECTORS_SHA_256"]


class Digests(unittest.TestCase):
    def test_every_length_to_300_and_long_messages(self):
        rng = z.seeded_random()
        messages = [z.random_bytes(rng, n) for n in range(301)]
        messages += [rng.randbytes(n) for n in (4096, 65536 + 7, 1 << 20, (2 << 20) + 55)]
        for name, oracle in DIGESTS:
            for data in messages:
                z.put(0, data)
                self.assertEqual(z.run(name, 0, 1), 0)
                self.assertEqual(z.get(1), oracle(data), f"{name}, length {len(data)}")
                self.assertEqual(z.get(0), data)
        self.assertEqual(z.error_word(), 0)

    def test_data_register_as_destination(self):
        rng = z.seeded_random()
        for name, oracle in DIGESTS:
            for n in (0, 55, 56, 64, 1000):
                data = z.random_bytes(rng, n)
                z.put(5, data)
                self.assertEqual(z.run(name, 5, 5), 0)
                self.assertEqual(z.get(5), oracle(data), f"{name}, length {n}")

    def test_published_check_values(self):
        z.put(0, b"123456789")
        z.run("ZP_HASH_CRC32", 0, 1)
        self.assertEqual(z.get(1), bytes.fromhex("CBF43926"))
        z.put(0, b"")
        z.run("ZP_HASH_CRC32", 0, 1)
        self.assertEqual(z.get(1), b"\0\0\0\0")

    def test_bad_register_writes_nothing(self):
        z.put(1, b"old")
        for name, _ in DIGESTS:
            self.assertEqual(z.run(name, -1, 1), -1)
            self.assertEqual(z.run(name, 0, 20), -1)
            self.assertEqual(z.get(1), b"old")


class SelfTests(unittest.TestCase):
    def test_pass_in_any_order_without_side_effects(self):
        z.put(0, b"untouched")
        z.put(19, b"")
        for order in (SELF_TESTS, SELF_TESTS[::-1], SELF_TESTS * 2):
            for name in order:
                self.assertEqual(z.run(name), 0, name)
        self.assertEqual(z.get(0), b"untouched")
        self.assertEqual(z.get(19), b"")
        self.assertEqual(z.error_word(), 0)


if __name__ == "__main__":
    unittest.main()
