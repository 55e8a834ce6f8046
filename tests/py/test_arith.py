"""Addition, subtraction, tests, doubling, halving and multiplication through
the real shared library, against Python's int, with the exact bytes hosts
see: which results keep high zero limbs and which are trimmed, ragged
lengths, the decrement's wrap, and destinations naming sources."""
import unittest

import zelphlib as z  # first: it puts bindings/python on the path
import zelph  # noqa: E402

Z = z.package()

SUB_BIT = 0x8


def words(data):
    return len(data) // 4


def expect_add(a, b):
    m = max(words(a), words(b))
    if m == 0:
        return zelph.limbs_of(0)
    s = zelph.value_of(a) + zelph.value_of(b)
    return s.to_bytes(4 * (m + 1 if s >> (32 * m) else m), "little")


def expect_sub(a, b):
    """a - b wrapped to max(limbs) limbs, trimmed."""
    m = max(words(a), words(b))
    return zelph.limbs_of((zelph.value_of(a) - zelph.value_of(b)) % (1 << (32 * m)) if m else 0)


def expect_mul_by_2(a):
    n = words(a)
    if n == 0:
        return zelph.limbs_of(0)
    top = int.from_bytes(a[4 * n - 4: 4 * n], "little") >> 31
    return (2 * zelph.value_of(a)).to_bytes(4 * (n + top), "little")


class ArithmeticAgainstPythonInts(unittest.TestCase):
    def setUp(self):
        Z.error_word()

    def two(self, name, a, b):
        Z.put(0, a)
        Z.put(1, b)
        rc = z.run(name, 0, 1, 2)
        return rc, Z.get(2)

    def test_randomised(self):
        rng = z.seeded_random()
        for i in range(600):
            max_words = 600 if i % 10 == 0 else 40
            x, a = z.random_operand(rng, max_words)
            y, b = z.random_operand(rng, max_words)
            a, b = z.ragged(rng, a), z.ragged(rng, b)
            with self.subTest(i=i, a_len=len(a), b_len=len(b)):
                self.assertEqual(self.two("ZP_ADD", a, b), (0, expect_add(a, b)))
                less = 1 if x < y else 0
                want = expect_sub(b, a) if less else expect_sub(a, b)
                self.assertEqual(self.two("ZP_SUB", a, b), (less, want))
                self.assertEqual(Z.error_word(), SUB_BIT if less else 0)
                self.assertEqual(self.two("ZP_MUL", a, b), (0, zelph.limbs_of(x * y)))
                self.assertEqual(Z.isless(0, 1), less)
                self.assertEqual(Z.isless(1, 0), 1 if y < x else 0)
                self.assertEqual(Z.isequal(0, 1), 1 if a == b else 0)
                self.assertEqual(Z.isnotequal(0, 1), 0 if a == b else 1)
                self.assertEqual(Z.iszero(0), 1 if x == 0 else 0)
                self.assertEqual(Z.isodd(0), a[0] & 1 if a else 1)

                self.assertEqual(Z.incr(0, 3), 0)
                self.assertEqual(Z.get(3), expect_add(a, zelph.limbs_of(1)))
                self.assertEqual(Z.decr(0, 3), 0)
                self.assertEqual(Z.get(3), expect_sub(a, zelph.limbs_of(1)))
                self.assertEqual(Z.mulby2(0, 3), 0)
                self.assertEqual(Z.get(3), expect_mul_by_2(a))
                self.assertEqual(Z.divby2(0, 3, 4), 0)
                self.assertEqual(Z.get(3), zelph.limbs_of(x >> 1))
                self.assertEqual(Z.get(4), zelph.limbs_of(x & 1))
                # Square with one register for everything.
                Z.put(5, a)
                self.assertEqual(Z.mul(5, 5, 5), 0)
                self.assertEqual(Z.get(5), zelph.limbs_of(x * x))
        self.assertEqual(Z.error_word(), 0)

    def test_large_product(self):
        rng = z.seeded_random()
        x = rng.getrandbits(32 * 5000)
        y = rng.getrandbits(32 * 3001) | 1 << (32 * 3001 - 1)
        self.assertEqual(self.two("ZP_MUL", zelph.limbs_of(x, 5003), zelph.limbs_of(y)), (0, zelph.limbs_of(x * y)))

    def test_edge_cases(self):
        L = zelph.limbs_of
        cases = [
            ("ZP_ADD", L(0xFFFFFFFF), L(1), 0, L(1 << 32)),
            ("ZP_ADD", L(5, 2), L(1), 0, L(6, 2)),  # the zero top limb stays
            ("ZP_ADD", b"", b"", 0, L(0)),
            ("ZP_ADD", b"\x01\x02\x03", L(4), 0, L(4)),
            ("ZP_SUB", L(5), L(7), 1, L(2)),
            ("ZP_SUB", L(7), L(5), 0, L(2)),
            ("ZP_SUB", L(1 << 32), L(1), 0, L(0xFFFFFFFF)),
            ("ZP_SUB", L(9), L(9, 2), 0, L(0)),
            ("ZP_MUL", L(5, 2), L(7), 0, L(35)),
            ("ZP_MUL", L(0xFFFFFFFF), L(0xFFFFFFFF), 0, bytes.fromhex("01000000FEFFFFFF")),
            ("ZP_MUL", L(0, 3), L(12345), 0, L(0)),
            ("ZP_MUL", b"", L(12345), 0, L(0)),
        ]
        for name, a, b, rc, want in cases:
            with self.subTest(name=name, a=a.hex(), b=b.hex()):
                self.assertEqual(self.two(name, a, b), (rc, want))
        Z.error_word()

        for a, q, r in [(L(7), L(3), L(1)), (L(1 << 32), L(0x80000000), L(0)), (L(1), L(0), L(1))]:
            Z.put(0, a)
            Z.divby2(0, 1, 1)  # one register for both: the quotient wins
            self.assertEqual(Z.get(1), q)
            Z.divby2(0, 1, 2)
            self.assertEqual((Z.get(1), Z.get(2)), (q, r))

        for a, want in [(L(0), L(0xFFFFFFFF)), (L(0, 3), b"\xff" * 12), (L(1 << 32), L(0xFFFFFFFF))]:
            Z.put(0, a)
            self.assertEqual(Z.decr(0, 1), 0)
            self.assertEqual(Z.get(1), want)

        Z.put(0, b"")
        self.assertEqual(Z.isodd(0), 1)
        self.assertEqual(Z.iszero(0), 1)
        self.assertEqual(Z.mulby2(0, 1), 0)
        self.assertEqual(Z.get(1), L(0))
        Z.put(1, L(0))
        self.assertEqual(Z.isequal(0, 1), 0)
        self.assertEqual(Z.isless(0, 1) + Z.isless(1, 0), 0)
        self.assertEqual(Z.error_word(), 0)

    def test_destination_names_a_source(self):
        rng = z.seeded_random()
        for _ in range(50):
            x, a = z.random_operand(rng, 100)
            y, b = z.random_operand(rng, 100)
            for name, want in [("ZP_ADD", expect_add(a, b)), ("ZP_MUL", zelph.limbs_of(x * y))]:
                for dest in (0, 1):
                    Z.put(0, a)
                    Z.put(1, b)
                    z.run(name, 0, 1, dest)
                    self.assertEqual(Z.get(dest), want)
            Z.put(0, a)
            Z.add(0, 0, 0)
            self.assertEqual(Z.get(0), expect_add(a, a))
        Z.error_word()


if __name__ == "__main__":
    unittest.main()
