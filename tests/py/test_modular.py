"""Division, powers, modular powers, gcd and inverse through the shared
library, called with ctypes as a host does, against Python's int: values from
divmod, pow and math.gcd, representations from the library's rules (which
results are trimmed, which are an operand as stored)."""
import math
import unittest

import zelphlib as z

A, B, Q, R, M = 0, 1, 2, 3, 4


def trimmed(value: int) -> bytes:
    return z.limbs_of(value)


def whole_limbs(data: bytes) -> bytes:
    """An operand as stored: its whole limbs, the one-limb 0 when it has none."""
    return data[: len(data) // 4 * 4] or z.limbs_of(0)


def stored_gcd(a: bytes, b: bytes) -> bytes:
    """Euclid with remainders on the stored operands."""
    x, y = z.value_of(a), z.value_of(b)
    small, large = (b, a) if y < x else (a, b)
    vs, vl = z.value_of(small), z.value_of(large)
    if vs == 0:
        return whole_limbs(large)
    if vl % vs == 0:
        return whole_limbs(small)
    return trimmed(math.gcd(vs, vl))


def expected_modinv(a: bytes, m: bytes):
    """(result, register r) of ZP_MODINV: the gcd must be byte for byte the
    one-limb 1, then the inverse; a = 0 with m = 1 gives 0, a = 1 with m = 0
    gives 1."""
    if stored_gcd(a, m) != z.limbs_of(1):
        return 1, z.limbs_of(0)
    va, vm = z.value_of(a), z.value_of(m)
    if vm == 0:
        return 0, z.limbs_of(1)
    return 0, trimmed(pow(va, -1, vm) if vm > 1 else 0)


class Division(unittest.TestCase):
    def test_random_against_divmod(self):
        rng = z.seeded_random()
        for i in range(1500):
            big = i % 50 == 0
            va, a = z.random_operand(rng, 3000 if big else 40)
            vb, b = z.random_operand(rng, 1500 if big else 40)
            a = z.ragged(rng, a, 0.3)
            z.put(A, a)
            z.put(B, b)
            z.put(Q, b"q")
            z.put(R, b"r")
            if vb == 0:
                self.assertEqual(z.run("ZP_DIV", A, B, Q, R), 1)
                self.assertEqual(z.error_word(), 1)
                self.assertEqual((z.get(Q), z.get(R)), (b"q", b"r"))
                self.assertEqual(z.run("ZP_MOD", A, B, R), 1)
                self.assertEqual(z.error_word(), 0)
                continue
            self.assertEqual(z.run("ZP_DIV", A, B, Q, R), 0)
            q, r = divmod(va, vb)
            if va < vb:
                self.assertEqual(z.get(Q), z.limbs_of(0))
                self.assertEqual(z.get(R), whole_limbs(a))
            else:
                self.assertEqual(z.get(Q), trimmed(q))
                self.assertEqual(z.get(R), trimmed(r))
            want_r = z.get(R)
            self.assertEqual(z.run("ZP_MOD", A, B, M), 0)
            self.assertEqual(z.get(M), want_r)
            self.assertEqual(z.run("ZP_DIV", A, B, Q, Q), 0)
            self.assertEqual(z.get(Q), want_r if va < vb else trimmed(q))
        self.assertEqual(z.error_word(), 0)

    def test_published_cases(self):
        cases = [
            (z.limbs_of(5, 2), z.limbs_of(7), z.limbs_of(0), z.limbs_of(5, 2)),
            (z.limbs_of(0, 3), z.limbs_of(7), z.limbs_of(0), z.limbs_of(0, 3)),
            (z.limbs_of(2**64), z.limbs_of(3), z.limbs_of((2**64 - 1) // 3), z.limbs_of(1)),
            (z.limbs_of(9, 3), z.limbs_of(1), z.limbs_of(9), z.limbs_of(0)),
            (z.limbs_of(5, 2), z.limbs_of(5), z.limbs_of(1), z.limbs_of(0)),
        ]
        for a, b, q, r in cases:
            z.put(A, a)
            z.put(B, b)
            self.assertEqual(z.run("ZP_DIV", A, B, Q, R), 0)
            self.assertEqual((z.get(Q), z.get(R)), (q, r))


class Powers(unittest.TestCase):
    def test_powmod_against_pow(self):
        rng = z.seeded_random()
        for i in range(600):
            big = i % 40 == 0
            va, a = z.random_operand(rng, 200 if big else 30)
            ve, e = z.random_operand(rng, 2 if big else 20)
            vm, m = z.random_operand(rng, 200 if big else 30)
            z.put(A, a)
            z.put(B, e)
            z.put(M, m)
            z.put(R, b"keep")
            if vm == 0:
                self.assertEqual(z.run("ZP_POWMOD", A, B, M, R), 1)
                self.assertEqual(z.get(R), b"keep")
                continue
            self.assertEqual(z.run("ZP_POWMOD", A, B, M, R), 0)
            want = z.limbs_of(1) if ve == 0 else trimmed(pow(va, ve, vm))
            self.assertEqual(z.get(R), want, f"round {i}")
            # Into the base's register.
            self.assertEqual(z.run("ZP_POWMOD", A, B, M, A), 0)
            self.assertEqual(z.get(A), want)
        self.assertEqual(z.error_word(), 0)

    def test_rsa_sized(self):
        rng = z.seeded_random()
        for bits in (1024, 2048):
            m = rng.getrandbits(bits) | (1 << (bits - 1)) | 1
            a, e = rng.getrandbits(bits) % m, rng.getrandbits(bits)
            for mod in (m, m - 1):  # odd and even
                z.put(A, z.limbs_of(a))
                z.put(B, z.limbs_of(e))
                z.put(M, z.limbs_of(mod))
                self.assertEqual(z.run("ZP_POWMOD", A, B, M, R), 0)
                self.assertEqual(z.get(R), trimmed(pow(a, e, mod)))

    def test_pow(self):
        rng = z.seeded_random()
        for _ in range(200):
            va, a = z.random_operand(rng, 8)
            e = rng.randrange(60)
            z.put(A, a)
            z.put(B, z.limbs_of(e, rng.randint(1, 2)))
            self.assertEqual(z.run("ZP_POW", A, B, R), 0)
            self.assertEqual(z.get(R), trimmed(va**e))
        # A result no register can hold: -1, nothing written.
        z.put(A, z.limbs_of(3))
        z.put(B, z.limbs_of(2**40))
        z.put(R, b"keep")
        self.assertEqual(z.run("ZP_POW", A, B, R), -1)
        self.assertEqual(z.get(R), b"keep")


class GcdAndInverse(unittest.TestCase):
    def related(self, rng, words):
        va, a = z.random_operand(rng, words)
        vb, b = z.random_operand(rng, words)
        kind = rng.randrange(4)
        if kind == 0:
            g = rng.getrandbits(rng.randint(1, 64))
            va, vb = va * g, vb * g
            a, b = z.limbs_of(va, rng.randint(1, 2)), z.limbs_of(vb)
        elif kind == 1:
            vb = va * rng.getrandbits(rng.randint(1, 40))
            b = z.limbs_of(vb, len(a) // 4)
        if rng.random() < 0.5:
            a, b = b, a
        return a, b

    def test_gcd_against_math_gcd(self):
        rng = z.seeded_random()
        for i in range(1500):
            a, b = self.related(rng, 300 if i % 50 == 0 else 20)
            z.put(A, a)
            z.put(B, b)
            self.assertEqual(z.run("ZP_GCD", A, B, R), 0)
            self.assertEqual(z.get(R), stored_gcd(a, b), f"round {i}")

    def test_modinv_against_pow(self):
        rng = z.seeded_random()
        for i in range(1500):
            a, m = self.related(rng, 200 if i % 50 == 0 else 12)
            if i % 9 == 0:
                a = z.limbs_of(1, rng.randint(1, 2))
            if i % 13 == 0:
                m = z.limbs_of(rng.choice([0, 1]), rng.randint(1, 2))
            if i % 17 == 0:
                a = z.limbs_of(0, rng.randint(1, 2))
            z.put(A, a)
            z.put(M, m)
            z.put(R, b"unwritten")
            rc, want = expected_modinv(a, m)
            self.assertEqual(z.run("ZP_MODINV", A, M, R), rc, f"round {i}")
            self.assertEqual(z.get(R), want, f"round {i}")
            self.assertEqual(z.error_word(), 2 if rc else 0)


if __name__ == "__main__":
    unittest.main()
