"""Primality tests, random numbers, prime generation, the bit generators, RSA
and Diffie-Hellman through the shared library, called with ctypes as a host
does. Oracles: Python's int (pow, gcd), a Miller-Rabin of this file with
fixed bases (exact below 3.3e24), and `openssl prime` where installed."""
import math
import os
import shutil
import subprocess
import sys
import unittest

import zelphlib as z

SMALL_PRIMES = [p for p in range(2, 12554) if all(p % q for q in range(2, math.isqrt(p) + 1))]
OPENSSL = shutil.which("openssl")


def is_prime(n: int) -> bool:
    """Miller-Rabin to the first 13 prime bases: exact below 3.3e24, and a
    false positive above it has chance below 4^-13 for any fixed n."""
    if n < 2:
        return False
    bases = (2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41)
    for p in bases:
        if n % p == 0:
            return n == p
    d, s = n - 1, 0
    while d % 2 == 0:
        d //= 2
        s += 1
    for a in bases:
        x = pow(a, d, n)
        if x in (1, n - 1):
            continue
        for _ in range(s - 1):
            x = x * x % n
            if x == n - 1:
                break
        else:
            return False
    return True


def openssl_says_prime(n: int) -> bool:
    out = subprocess.run([OPENSSL, "prime", str(n)], capture_output=True, text=True, check=True).stdout
    return "is prime" in out


def reg_value(r):
    return z.value_of(z.get(r))


def table_size():
    return z.call("ZP_GETOPTION", 1, 0)[1][1]


class Primality(unittest.TestCase):
    def test_trial_division_by_the_table(self):
        rng = z.seeded_random()
        values = list(range(0, 200)) + [12553, 12569, 12569 * 12577] + [rng.getrandbits(rng.randint(15, 300)) for _ in range(400)]
        for v in values:
            z.put(0, z.limbs_of(v))
            if v <= 12553:
                want = v in SMALL_PRIMES
            else:
                want = all(v % p for p in SMALL_PRIMES)
            self.assertEqual(z.run("ZP_ISPRIME_DIV", 0), int(want), v)
        z.put(0, z.limbs_of(7, 2))
        self.assertEqual(z.run("ZP_ISPRIME_DIV", 0), 0)

    def test_slow_division_is_exact(self):
        rng = z.seeded_random()
        for _ in range(3000):
            v = rng.getrandbits(rng.randint(1, 62))
            z.put(0, z.limbs_of(v, rng.choice([1, 2, 3])))
            want = v % 2 == 1 and (v == 1 or is_prime(v))
            self.assertEqual(z.run("ZP_ISPRIME_SLOW", 0), int(want), v)

    def test_probabilistic_tests(self):
        rng = z.seeded_random()
        for bits in (20, 64, 128, 300, 700):
            p = next(n for n in iter(lambda: rng.getrandbits(bits) | 1 | (1 << (bits - 1)), None) if is_prime(n))
            q = next(n for n in iter(lambda: rng.getrandbits(bits) | 1 | (1 << (bits - 1)), None) if is_prime(n))
            z.put(0, z.limbs_of(p))
            z.put(1, z.limbs_of(p * q))
            for name in ("ZP_ISPRIME_F", "ZP_ISPRIME_RB", "ZP_ISPRIME_RB_TEST"):
                self.assertEqual(z.run(name, 8, 0), 1, (name, bits))
                self.assertEqual(z.run(name, 3, 1), 0, (name, bits))
        # The round counts at their edges.
        z.put(0, z.limbs_of(1000))
        self.assertEqual(z.run("ZP_ISPRIME_RB", 1, 0), 1)
        self.assertEqual(z.run("ZP_ISPRIME_RB", 0, 0), 1)
        self.assertEqual(z.run("ZP_ISPRIME_F", 0, 0), 0)
        z.put(0, z.limbs_of(561))
        self.assertEqual(z.run("ZP_ISPRIME_F", 40, 0), 1)
        self.assertEqual(z.run("ZP_ISPRIME_RB", 40, 0), 0)
        self.assertEqual(z.run("ZP_ISPRIME_RB_TEST", 40, 0), 0)
        for n in (0, 1):
            z.put(0, z.limbs_of(n))
            self.assertEqual(z.run("ZP_ISPRIME_RB", 0, 0), 0)
            self.assertEqual(z.run("ZP_ISPRIME_RB_TEST", 5, 0), 0)
        z.put(0, z.limbs_of(3))
        self.assertEqual(z.run("ZP_ISPRIME_RB_TEST", 0, 0), 1)

    def test_relatively_prime(self):
        rng = z.seeded_random()
        for _ in range(500):
            a, b = rng.getrandbits(rng.randint(1, 90)), rng.getrandbits(rng.randint(1, 90))
            if rng.random() < 0.3:
                k = rng.getrandbits(20) | 1
                a, b = a * k, b * k
            z.put(0, z.limbs_of(a))
            z.put(1, z.limbs_of(b))
            self.assertEqual(z.run("ZP_ISRELPRIME", 0, 1), int(math.gcd(a, b) == 1), (a, b))
        for a, b, want in ((0, 1, 1), (0, 5, 0), (1, 1, 1), (6, 6, 0)):
            z.put(0, z.limbs_of(a))
            z.put(1, z.limbs_of(b))
            self.assertEqual(z.run("ZP_ISRELPRIME", 0, 1), want)
        self.assertEqual(z.error_word(), 0)


class RandomAndPrimes(unittest.TestCase):
    def test_random_numbers(self):
        for bits in (-5, 0):
            z.put(0, b"x")
            self.assertEqual(z.run("ZP_GENERATERANDOM", bits, 0), 0)
            self.assertEqual(z.get(0), b"")
        for bits in (1, 12, 31, 32, 33, 64, 100, 1024):
            seen_full = False
            for _ in range(60):
                self.assertEqual(z.run("ZP_GENERATERANDOM", bits, 0), 0)
                data = z.get(0)
                limbs = (bits + 31) // 32
                self.assertIn(len(data), (4 * limbs, 4 * limbs - 4))
                self.assertLess(z.value_of(data), 1 << bits)
                seen_full |= len(data) == 4 * limbs
            self.assertTrue(seen_full, bits)

    def test_generated_primes(self):
        for bits in (1, 2, 3, 8, 31, 32, 33, 64, 127, 256, 512, 1024):
            self.assertEqual(z.run("ZP_GENERATEPRIME", bits, 20, 0), 0)
            v = reg_value(0)
            self.assertTrue(is_prime(v), (bits, v))
            if bits >= 64:
                self.assertEqual(v.bit_length(), bits)
            elif bits >= 5:
                # The search steps by 2 from a random start and may pass 2^bits
                # when it starts just below (8 bits: about one start in 20);
                # it then stops at the first prime above.
                self.assertIn(v.bit_length(), (bits, bits + 1))
                if v.bit_length() > bits:
                    self.assertFalse(any(is_prime(c) for c in range(1 << bits, v)), (bits, v))
            if OPENSSL and bits >= 64:
                self.assertTrue(openssl_says_prime(v), bits)
        self.assertEqual(z.run("ZP_GENERATEPRIME", 1, 20, 0), 0)
        self.assertEqual(z.get(0), z.limbs_of(3))
        self.assertEqual(z.run("ZP_GENERATEPRIME", 2, 20, 0), 0)
        self.assertEqual(z.get(0), z.limbs_of(5))

    def test_trial_division_only_with_one_round(self):
        for _ in range(20):
            self.assertEqual(z.run("ZP_GENERATEPRIME", 96, 1, 0), 0)
            v = reg_value(0)
            self.assertEqual(v.bit_length(), 96)
            self.assertTrue(all(v % p for p in SMALL_PRIMES))


class BitGenerators(unittest.TestCase):
    def test_bbs_against_recomputation(self):
        self.assertEqual(z.run("ZP_INITBBS", 512, 10, 1, 0), 0)
        n, seed = reg_value(1), reg_value(0)
        self.assertEqual(n % 4, 1)
        self.assertLess(seed, 1 << 256)
        self.assertEqual(math.gcd(n, seed), 1)
        for mode in (0, 1):
            for nbytes in (5, 16):
                x = reg_value(0)
                self.assertEqual(z.run("ZP_GENERATEBBSRANDOMBITS", nbytes, mode, 0, 1, 2, 3), 0)
                x = x * x % n
                count = 8 * ((nbytes + 3) // 4 * 4)
                bits = []
                while True:
                    x = x * x % n
                    take = 1 if mode == 0 else max(1, max(1, x.bit_length()).bit_length() - 1)
                    bits += [(x >> t) & 1 for t in range(take)]
                    if len(bits) >= count:
                        break
                want = sum(b << i for i, b in enumerate(bits[:count])).to_bytes(count // 8, "little")
                self.assertEqual(z.get(2), want, (mode, nbytes))
                self.assertEqual(reg_value(3), x)
                z.put(0, z.get(3))

    def test_rsa_iteration_against_recomputation(self):
        p, q = 1000003, 998244353
        e = 65537
        z.put(1, z.limbs_of(e))
        z.put(2, z.limbs_of(p * q))
        z.put(0, z.limbs_of(123456789))
        self.assertEqual(z.run("ZP_GENERATERSARANDOMBITS", 5, 0, 1, 2, 3, 4), 0)
        x, bits = 123456789, 0
        for i in range(40):
            x = pow(x, e, p * q)
            bits |= (x & 1) << i
        self.assertEqual(z.get(3), bits.to_bytes(8, "little"))
        self.assertEqual(reg_value(4), x)

    def test_message_box_when_not_initialised(self):
        # The portable platform layer writes message boxes to standard error.
        code = (
            "import zelphlib as z\n"
            "z.put(0, b'')\n"
            "z.put(1, z.limbs_of(77))\n"
            "z.put(2, b'out')\n"
            "assert z.run('ZP_GENERATEBBSRANDOMBITS', 4, 0, 0, 1, 2, 3) == 0\n"
            "assert z.get(2) == b'out'\n"
        )
        here = os.path.dirname(os.path.abspath(__file__))
        run = subprocess.run([sys.executable, "-c", code], cwd=here, capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("ZELPH: z_GenerateBBSRandomBits: Seed and modulus where not initialized! Bailing out...",
                      run.stderr)


def recover_factors(n, e, d):
    k = e * d - 1
    t, s = k, 0
    while t % 2 == 0:
        t //= 2
        s += 1
    for a in range(2, 500):
        x = pow(a, t, n)
        if x in (1, n - 1):
            continue
        for _ in range(s):
            y = x * x % n
            if y == 1:
                p = math.gcd(x - 1, n)
                return p, n // p
            if y == n - 1:
                break
            x = y
    raise AssertionError("no factor found")


class RSA(unittest.TestCase):
    def test_keys_and_round_trips(self):
        rng = z.seeded_random()
        for bits in (64, 512, 1024):
            result, args = z.call("ZP_GENERATERSAKEYS", bits, 10, 0, 1, 2)
            self.assertEqual((result, args[0]), (0, bits))
            e, d, n = reg_value(0), reg_value(1), reg_value(2)
            self.assertIn(n.bit_length(), (bits, bits - 1))
            self.assertTrue(e % 2 == 1 and 1 < e < 1 << 24)
            p, q = recover_factors(n, e, d)
            self.assertNotEqual(p, q)
            self.assertTrue(is_prime(p) and is_prime(q))
            self.assertEqual(e * d % ((p - 1) * (q - 1)), 1)
            for _ in range(5):
                m = rng.randrange(n)
                z.put(3, z.limbs_of(m))
                self.assertEqual(z.run("ZP_ENCRYPT_RSA", 3, 0, 2, 4), 0)
                self.assertEqual(reg_value(4), pow(m, e, n))
                self.assertEqual(z.run("ZP_DECRYPT_RSA", 4, 1, 2, 4), 0)
                self.assertEqual(reg_value(4), m)
        self.assertEqual(z.error_word(), 0)

    def test_size_adjustment(self):
        for bits, used in ((1020, 1016), (5, 8), (0, 8)):
            result, args = z.call("ZP_GENERATERSAKEYS", bits, 5, 0, 1, 2)
            self.assertEqual((result, args[0]), (1, used))
            self.assertEqual(z.error_word(), 4)

    def test_rejections(self):
        z.put(0, z.limbs_of(3))
        z.put(1, z.limbs_of(55))
        for name, bit in (("ZP_ENCRYPT_RSA", 0x10), ("ZP_DECRYPT_RSA", 0x20)):
            for m, code in ((b"\x01\x00\x00\x00\x00", 1), (z.limbs_of(56), 2), (z.limbs_of(55), 2)):
                z.put(2, m)
                z.put(3, b"keep")
                self.assertEqual(z.run(name, 2, 0, 1, 3), code)
                self.assertEqual(z.error_word(), bit)
                self.assertEqual(z.get(3), b"keep")


class DiffieHellman(unittest.TestCase):
    def check_params(self, bits, exact):
        p, g = reg_value(0), reg_value(1)
        q = (p - 1) // 2
        self.assertTrue(is_prime(p) and is_prime(q) and p == 2 * q + 1, bits)
        if exact:
            self.assertEqual(p.bit_length(), bits)
        else:
            self.assertLessEqual(p.bit_length(), bits)
        smallest = next(c for c in range(2, p) if pow(c, q, p) != 1 and pow(c, 2, p) != 1)
        self.assertEqual(g, smallest)

    def test_parameters_and_exchange(self):
        before = table_size()
        for bits in (3, 4, 48, 160):
            self.assertEqual(z.run("ZP_DH_GENPARAMS", bits, 0, 1), 0)
            self.check_params(bits, exact=False)
            self.assertEqual(table_size(), before)
        for bits in (48, 160):
            self.assertEqual(z.run("ZP_DH_GENPARAMS_V1", bits, 0, 1), 0)
            self.check_params(bits, exact=True)
        self.assertEqual(z.run("ZP_DH_GENPARAMS_V1", 2, 0, 1), 0)
        self.assertEqual((reg_value(0), reg_value(1)), (7, 3))  # 2 bits give P = 7
        self.assertEqual(z.run("ZP_DH_GENPARAMS_V1", 256, 0, 1), 0)
        self.check_params(256, exact=True)
        p, g = reg_value(0), reg_value(1)
        z.put(2, b"")
        z.put(4, b"")
        self.assertEqual(z.run("ZP_DH_STEP1", 0, 1, 2, 3), 3)
        self.assertEqual(z.run("ZP_DH_STEP1", 0, 1, 4, 5), 3)
        self.assertEqual(z.error_word(), 0x2000)
        x1, x2 = reg_value(2), reg_value(4)
        self.assertTrue(1 <= x1 <= p - 2 and 1 <= x2 <= p - 2)
        self.assertEqual(reg_value(3), pow(g, x1, p))
        self.assertEqual(z.run("ZP_DH_STEP2", 0, 5, 2, 6), 0)
        self.assertEqual(z.run("ZP_DH_STEP2", 0, 3, 4, 7), 0)
        self.assertEqual(reg_value(6), pow(g, x1 * x2, p))
        self.assertEqual(z.get(6), z.get(7))
        self.assertEqual(z.error_word(), 0)

    def test_step_checks(self):
        P = z.limbs_of(23)
        cases = [  # (export, p, second, x, result)
            ("ZP_DH_STEP1", z.limbs_of(0, 2), z.limbs_of(5), z.limbs_of(3), 1),
            ("ZP_DH_STEP1", z.limbs_of(2), z.limbs_of(5), b"", 1),
            ("ZP_DH_STEP1", P, z.limbs_of(1, 3), z.limbs_of(3), 2),
            ("ZP_DH_STEP2", b"", z.limbs_of(5), z.limbs_of(3), 1),
            ("ZP_DH_STEP2", P, z.limbs_of(1), z.limbs_of(3), 2),
            ("ZP_DH_STEP2", P, z.limbs_of(22), z.limbs_of(3), 2),
            ("ZP_DH_STEP2", P, z.limbs_of(0, 2), z.limbs_of(3), 2),
            ("ZP_DH_STEP2", P, z.limbs_of(5), z.limbs_of(0, 2), 3),
            ("ZP_DH_STEP2", P, z.limbs_of(5), z.limbs_of(22), 3),
        ]
        for name, p, second, x, result in cases:
            z.put(0, p)
            z.put(1, second)
            z.put(2, x)
            z.put(3, b"out")
            self.assertEqual(z.run(name, 0, 1, 2, 3), result, (name, p, second, x))
            self.assertEqual(z.error_word(), 0x2000)
            self.assertEqual(z.get(3), b"out")
            self.assertEqual(z.get(2), x)
        for name in ("ZP_DH_GENPARAMS", "ZP_DH_GENPARAMS_V1"):
            self.assertEqual(z.run(name, 1, 0, 1), 1)
        self.assertEqual(z.run("ZP_DH_GENPARAMS", 2, 0, 1), 1)
        self.assertEqual(z.get(0), P)


if __name__ == "__main__":
    unittest.main()
