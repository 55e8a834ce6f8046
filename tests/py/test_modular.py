"""Division, powers, modular powers, gcd and inverse through the shared
library, called with ctypes as a host does, against Python's int: values from
divmod, pow and math.gcd, representations from the library's rules (which
results are trimmed, which are an operand as stored)."""
import math
import unittest

import zelphlib as z  # first: it puts bindings/python on the path
import zelph  # noqa: E402

Z = z.package()

A, B, Q, R, M = 0, 1, 2, 3, 4


def trimmed(value: int) -> bytes:
    return zelph.limbs_of(value)


def whole_limbs(data: bytes) -> bytes:
    """An operand as stored: its whole limbs, the one-limb 0 when it has none."""
    return data[: len(data) // 4 * 4] or zelph.limbs_of(0)


def stored_gcd(a: bytes, b: bytes) -> bytes:
    """Euclid with remainders on the stored operands."""
    x, y = zelph.value_of(a), zelph.value_of(b)
    small, large = (b, a) if y < x else (a, b)
    vs, vl = zelph.value_of(small), zelph.value_of(large)
    if vs == 0:
        return whole_limbs(large)
    if vl % vs == 0:
        return whole_limbs(small)
    return trimmed(math.gcd(vs, vl))


def expected_modinv(a: bytes, m: bytes):
    """(result, register r) of ZP_MODINV: the gcd must be byte for byte the
    one-limb 1, then the inverse; a = 0 with m = 1 gives 0, a = 1 with m = 0
    gives 1."""
    if stored_gcd(a, m) != zelph.limbs_of(1):
        return 1, zelph.limbs_of(0)
    va, vm = zelph.value_of(a), zelph.value_of(m)
    if vm == 0:
        return 0, zelph.limbs_of(1)
    return 0, trimmed(pow(va, -1, vm) if vm > 1 else 0)


class Division(unittest.TestCase):
    def test_random_against_divmod(self):
        rng = z.seeded_random()
        for i in range(1500):
            big = i % 50 == 0
            va, a = z.random_operand(rng, 3000 if big else 40)
            vb, b = z.random_operand(rng, 1500 if big else 40)
            a = z.ragged(rng, a, 0.3)
            Z.put(A, a)
            Z.put(B, b)
            Z.put(Q, b"q")
            Z.put(R, b"r")
            if vb == 0:
                self.assertEqual(Z.div(A, B, Q, R), 1)
                self.assertEqual(Z.error_word(), 1)
                self.assertEqual((Z.get(Q), Z.get(R)), (b"q", b"r"))
                self.assertEqual(Z.mod(A, B, R), 1)
                self.assertEqual(Z.error_word(), 0)
                continue
            self.assertEqual(Z.div(A, B, Q, R), 0)
            q, r = divmod(va, vb)
            if va < vb:
                self.assertEqual(Z.get(Q), zelph.limbs_of(0))
                self.assertEqual(Z.get(R), whole_limbs(a))
            else:
                self.assertEqual(Z.get(Q), trimmed(q))
                self.assertEqual(Z.get(R), trimmed(r))
            want_r = Z.get(R)
            self.assertEqual(Z.mod(A, B, M), 0)
            self.assertEqual(Z.get(M), want_r)
            self.assertEqual(Z.div(A, B, Q, Q), 0)
            self.assertEqual(Z.get(Q), want_r if va < vb else trimmed(q))
        self.assertEqual(Z.error_word(), 0)

    def test_published_cases(self):
        cases = [
            (zelph.limbs_of(5, 2), zelph.limbs_of(7), zelph.limbs_of(0), zelph.limbs_of(5, 2)),
            (zelph.limbs_of(0, 3), zelph.limbs_of(7), zelph.limbs_of(0), zelph.limbs_of(0, 3)),
            (zelph.limbs_of(2**64), zelph.limbs_of(3), zelph.limbs_of((2**64 - 1) // 3), zelph.limbs_of(1)),
            (zelph.limbs_of(9, 3), zelph.limbs_of(1), zelph.limbs_of(9), zelph.limbs_of(0)),
            (zelph.limbs_of(5, 2), zelph.limbs_of(5), zelph.limbs_of(1), zelph.limbs_of(0)),
        ]
        for a, b, q, r in cases:
            Z.put(A, a)
            Z.put(B, b)
            self.assertEqual(Z.div(A, B, Q, R), 0)
            self.assertEqual((Z.get(Q), Z.get(R)), (q, r))


class Powers(unittest.TestCase):
    def test_powmod_against_pow(self):
        rng = z.seeded_random()
        for i in range(600):
            big = i % 40 == 0
            va, a = z.random_operand(rng, 200 if big else 30)
            ve, e = z.random_operand(rng, 2 if big else 20)
            vm, m = z.random_operand(rng, 200 if big else 30)
            Z.put(A, a)
            Z.put(B, e)
            Z.put(M, m)
            Z.put(R, b"keep")
            if vm == 0:
                self.assertEqual(Z.powmod(A, B, M, R), 1)
                self.assertEqual(Z.get(R), b"keep")
                continue
            self.assertEqual(Z.powmod(A, B, M, R), 0)
            want = zelph.limbs_of(1) if ve == 0 else trimmed(pow(va, ve, vm))
            self.assertEqual(Z.get(R), want, f"round {i}")
            # Into the base's register.
            self.assertEqual(Z.powmod(A, B, M, A), 0)
            self.assertEqual(Z.get(A), want)
        self.assertEqual(Z.error_word(), 0)

    def test_rsa_sized(self):
        rng = z.seeded_random()
        for bits in (1024, 2048):
            m = rng.getrandbits(bits) | (1 << (bits - 1)) | 1
            a, e = rng.getrandbits(bits) % m, rng.getrandbits(bits)
            for mod in (m, m - 1):  # odd and even
                Z.put(A, zelph.limbs_of(a))
                Z.put(B, zelph.limbs_of(e))
                Z.put(M, zelph.limbs_of(mod))
                self.assertEqual(Z.powmod(A, B, M, R), 0)
                self.assertEqual(Z.get(R), trimmed(pow(a, e, mod)))

    def test_pow(self):
        rng = z.seeded_random()
        for _ in range(200):
            va, a = z.random_operand(rng, 8)
            e = rng.randrange(60)
            Z.put(A, a)
            Z.put(B, zelph.limbs_of(e, rng.randint(1, 2)))
            self.assertEqual(Z.pow(A, B, R), 0)
            self.assertEqual(Z.get(R), trimmed(va**e))
        # A result no register can hold: -1, nothing written.
        Z.put(A, zelph.limbs_of(3))
        Z.put(B, zelph.limbs_of(2**40))
        Z.put(R, b"keep")
        self.assertEqual(Z.pow(A, B, R), -1)
        self.assertEqual(Z.get(R), b"keep")


class GcdAndInverse(unittest.TestCase):
    def related(self, rng, words):
        va, a = z.random_operand(rng, words)
        vb, b = z.random_operand(rng, words)
        kind = rng.randrange(4)
        if kind == 0:
            g = rng.getrandbits(rng.randint(1, 64))
            va, vb = va * g, vb * g
            a, b = zelph.limbs_of(va, rng.randint(1, 2)), zelph.limbs_of(vb)
        elif kind == 1:
            vb = va * rng.getrandbits(rng.randint(1, 40))
            b = zelph.limbs_of(vb, len(a) // 4)
        if rng.random() < 0.5:
            a, b = b, a
        return a, b

    def test_gcd_against_math_gcd(self):
        rng = z.seeded_random()
        for i in range(1500):
            a, b = self.related(rng, 300 if i % 50 == 0 else 20)
            Z.put(A, a)
            Z.put(B, b)
            self.assertEqual(Z.gcd(A, B, R), 0)
            self.assertEqual(Z.get(R), stored_gcd(a, b), f"round {i}")

    def test_modinv_against_pow(self):
        rng = z.seeded_random()
        for i in range(1500):
            a, m = self.related(rng, 200 if i % 50 == 0 else 12)
            if i % 9 == 0:
                a = zelph.limbs_of(1, rng.randint(1, 2))
            if i % 13 == 0:
                m = zelph.limbs_of(rng.choice([0, 1]), rng.randint(1, 2))
            if i % 17 == 0:
                a = zelph.limbs_of(0, rng.randint(1, 2))
            Z.put(A, a)
            Z.put(M, m)
            Z.put(R, b"unwritten")
            rc, want = expected_modinv(a, m)
            self.assertEqual(Z.modinv(A, M, R), rc, f"round {i}")
            self.assertEqual(Z.get(R), want, f"round {i}")
            self.assertEqual(Z.error_word(), 2 if rc else 0)


if __name__ == "__main__":
    unittest.main()
