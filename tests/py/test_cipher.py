"""AES and ARC4 through the shared library, called with ctypes as a host
does, against Python's cryptography package (raw ECB/CBC without padding,
ARC4) as the oracle."""
import unittest

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

try:
    from cryptography.hazmat.decrepit.ciphers.algorithms import ARC4
except ImportError:  # older releases keep it among the primitives
    ARC4 = algorithms.ARC4

import zelphlib as z

D, K, V, R = 0, 1, 2, 3


def raw(key, mode, data, decrypt=False):
    c = Cipher(algorithms.AES(key), mode)
    op = c.decryptor() if decrypt else c.encryptor()
    return op.update(data) + op.finalize()


def rc4(key, data):
    op = Cipher(ARC4(key), mode=None).encryptor()
    return op.update(data)


def check_pad(test, plain, padded):
    """padded is plain, then n - 1 filler bytes, then n."""
    n = 16 - len(plain) % 16
    test.assertEqual(len(padded), len(plain) + n)
    test.assertEqual(padded[: len(plain)], plain)
    test.assertEqual(padded[-1], n)


class Aes(unittest.TestCase):
    def test_ecb_and_cbc_against_the_oracle(self):
        rng = z.seeded_random()
        for klen in (16, 24, 32):
            key = z.random_bytes(rng, klen)
            z.put(K, key)
            for length in range(81):
                plain = z.random_bytes(rng, length)
                z.put(D, plain)
                self.assertEqual(z.run("ZP_ENCRYPT_AES_ECB", D, K, R), 0)
                c = z.get(R)
                check_pad(self, plain, raw(key, modes.ECB(), c, decrypt=True))
                self.assertEqual(z.run("ZP_DECRYPT_AES_ECB", R, K, R), 0)
                self.assertEqual(z.get(R), plain)
                padded = plain + bytes(15 - length % 16) + bytes([16 - length % 16])
                z.put(D, raw(key, modes.ECB(), padded))
                self.assertEqual(z.run("ZP_DECRYPT_AES_ECB", D, K, R), 0)
                self.assertEqual(z.get(R), plain)
                for iv in (z.random_bytes(rng, 16), b""):
                    z.put(D, plain)
                    z.put(V, iv)
                    self.assertEqual(z.run("ZP_ENCRYPT_AES_CBC", D, K, V, R), 0)
                    c = z.get(R)
                    used = c[-16:]
                    if iv:
                        self.assertEqual(used, iv)
                    check_pad(self, plain, raw(key, modes.CBC(used), c[:-16], decrypt=True))
                    self.assertEqual(z.run("ZP_DECRYPT_AES_CBC", R, K, R), 0)
                    self.assertEqual(z.get(R), plain)
                    z.put(D, raw(key, modes.CBC(used), padded) + used)
                    self.assertEqual(z.run("ZP_DECRYPT_AES_CBC", D, K, R), 0)
                    self.assertEqual(z.get(R), plain)
        self.assertEqual(z.error_word(), 0)

    def test_random_ivs_differ(self):
        z.put(K, bytes(16))
        z.put(D, b"same plaintext")
        z.put(V, b"")
        ivs = set()
        for _ in range(50):
            self.assertEqual(z.run("ZP_ENCRYPT_AES_CBC", D, K, V, R), 0)
            ivs.add(z.get(R)[-16:])
        self.assertEqual(len(ivs), 50)

    def test_single_block_and_a_megabyte(self):
        rng = z.seeded_random()
        for klen in (16, 24, 32):
            key = z.random_bytes(rng, klen)
            block = z.random_bytes(rng, 16)
            z.put(K, key)
            z.put(D, block)
            self.assertEqual(z.run("ZP_ENCRYPT_AES_1BLOCK", D, K, R), 0)
            self.assertEqual(z.get(R), raw(key, modes.ECB(), block))
            self.assertEqual(z.run("ZP_DECRYPT_AES_1BLOCK", R, K, R), 0)
            self.assertEqual(z.get(R), block)
        big = z.random_bytes(rng, (1 << 20) + 5)
        key = z.random_bytes(rng, 32)
        z.put(K, key)
        z.put(D, big)
        z.put(V, bytes(range(16)))
        self.assertEqual(z.run("ZP_ENCRYPT_AES_CBC", D, K, V, R), 0)
        c = z.get(R)
        check_pad(self, big, raw(key, modes.CBC(bytes(range(16))), c[:-16], decrypt=True))

    def test_refusals_leave_registers(self):
        cases = [
            ("ZP_ENCRYPT_AES_1BLOCK", (D, K, R), bytes(16), bytes(20), b"", 1, 0x400),
            ("ZP_DECRYPT_AES_1BLOCK", (D, K, R), bytes(17), bytes(16), b"", 2, 0x800),
            ("ZP_ENCRYPT_AES_ECB", (D, K, R), b"x", bytes(20), b"", 1, 0x100),
            ("ZP_DECRYPT_AES_ECB", (D, K, R), bytes(17), bytes(24), b"", 2, 0x200),
            ("ZP_ENCRYPT_AES_CBC", (D, K, V, R), b"x", bytes(32), bytes(8), 2, 0x40),
            ("ZP_DECRYPT_AES_CBC", (D, K, R), bytes(32), bytes(20), b"", 1, 0x80),
        ]
        for name, regs, data, key, iv, code, bit in cases:
            z.put(D, data)
            z.put(K, key)
            z.put(V, iv)
            z.put(R, b"old")
            self.assertEqual(z.run(name, *regs), code, name)
            self.assertEqual(z.error_word(), bit, name)
            self.assertEqual([z.get(r) for r in (D, K, V, R)], [data, key, iv, b"old"], name)


class Arc4(unittest.TestCase):
    def test_against_the_oracle_with_discard(self):
        rng = z.seeded_random()
        for klen in (5, 8, 10, 16, 32):  # key sizes the oracle accepts
            key = z.random_bytes(rng, klen)
            data = z.random_bytes(rng, rng.randint(1, 3000))
            for n in (0, 1, 256, 3072, -7):
                z.put(D, data)
                z.put(K, key)
                self.assertEqual(z.run("ZP_ENCRYPT_ARC4", D, K, R, n), 0)
                skip = max(n, 0)
                self.assertEqual(z.get(R), rc4(key, bytes(skip) + data)[skip:])
                self.assertEqual(z.run("ZP_DECRYPT_ARC4", R, K, R, n), 0)
                self.assertEqual(z.get(R), data)

    def test_long_key_is_cut_in_place(self):
        # The first 256 bytes repeat a 16-byte key, which schedules exactly
        # as that key (K[i] = key[i mod length]); the oracle takes at most 32.
        short = bytes(range(1, 17))
        key = short * 16 + b"tail" * 11
        z.put(D, b"message")
        z.put(K, key)
        self.assertEqual(z.run("ZP_ENCRYPT_ARC4", D, K, R, 0), 2)
        self.assertEqual(z.error_word(), 0x8000)
        self.assertEqual(z.get(K), key[:256])
        self.assertEqual(z.get(R), rc4(short, b"message"))

    def test_empty_results(self):
        for data, key, n, code in ((b"", b"key", 0, 1), (b"", b"key", 5, 0), (b"data", b"", 0, 1)):
            z.put(D, data)
            z.put(K, key)
            z.put(R, b"old")
            self.assertEqual(z.run("ZP_ENCRYPT_ARC4", D, K, R, n), code)
            self.assertEqual(z.get(R), b"")
            self.assertEqual(z.error_word(), 0x8000 if code else 0)


class SelfTests(unittest.TestCase):
    def test_zero_failures(self):
        for _ in range(2):
            self.assertEqual(z.run("ZP_CHECKTESTVECTORS_AES"), 0)
            self.assertEqual(z.run("ZP_CHECKTESTVECTORS_ARC4"), 0)
        self.assertEqual(z.error_word(), 0)


if __name__ == "__main__":
    unittest.main()
