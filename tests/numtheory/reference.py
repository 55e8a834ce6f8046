"""Reference model of the random sequences, written from the definitions
with exact rational arithmetic; prints the expected values that
test_sequences.cpp holds in its tables. The system generator is taken as
all zeros (the tests install a hook that returns zeros), so what remains is
the shift register and the uniform source.

    python3 tests/numtheory/reference.py
"""
from fractions import Fraction


class Model:
    def __init__(self, state):
        self.state = state
        self.w = 0
        self.c = 0

    def draw(self, a, b):
        lo, hi = min(a, b), max(a, b)
        self.state = (self.state * 134775813 + 1) % 2**32
        u = Fraction(self.state >> 1, 2**31)
        v = round(lo - Fraction(1, 2) + u * (hi - lo + 1))  # ties to even
        return min(max(v, lo), hi)

    def byte(self):
        if self.w == 0:
            self.w = self.draw(0, 2147483647)
        w = self.w
        t = (self.c << 31) | (w >> 1)
        self.c = w & 1
        t ^= (w << 12) & 0xFFFFFFFF
        self.w = t ^ (t >> 20)
        r1 = self.draw(0, 65535)
        r2 = self.draw(0, 65535)
        return (self.w ^ (r1 * 65536 + r2)) & 0xFF

    def limbs(self, bits):
        if bits <= 0:
            return b""
        n = 4 * ((bits + 31) // 32)
        v = int.from_bytes(bytes(self.byte() for _ in range(n)), "little")
        return (v & ((1 << bits) - 1)).to_bytes(n, "little")

    def random(self, bits):
        s = self.limbs(bits)
        if s and s[-4:] == b"\0\0\0\0":
            s = s[:-4]
        return s


PRIMES = [p for p in range(2, 12554) if all(p % q for q in range(2, int(p**0.5) + 1))]
assert len(PRIMES) == 1500


def is_prime_div(v, nbytes):
    for p in PRIMES:
        if p < v:
            if v % p == 0:
                return False
        else:
            return p == v and nbytes == 4
    return True


def is_prime_rb(m, n, rounds):
    d, s = n - 1, 0
    while d % 2 == 0:
        d //= 2
        s += 1
    limit = 8000 if n >= 8000 else n - 1
    for _ in range(2, rounds + 1):
        a = m.draw(2, limit)
        from math import gcd
        if gcd(n, a) != 1:
            return False
        x = pow(a, d, n)
        if x in (1, n - 1):
            continue
        for _ in range(1, s):
            x = x * x % n
            if x == 1:
                return False
            if x == n - 1:
                break
        else:
            return False
    return True


def generate_prime(m, bits, rounds):
    s = m.limbs(bits)
    nbytes = len(s)
    c = int.from_bytes(s, "little") | (1 << (bits - 1)) | 1
    while True:
        c += 2
        if c >= 1 << (8 * nbytes):
            nbytes += 4
        if is_prime_div(c, nbytes) and is_prime_rb(m, c, rounds):
            return c, nbytes


def main():
    # One process, one shift register: each case sets only the uniform
    # state, the register goes on from the case before, as in the test.
    m = Model(0x12345678)
    print("bytes", " ".join(f"0x{m.byte():02X}" for _ in range(24)), f"state 0x{m.state:08X}")
    for bits in (1, 12, 33, 64, 100):
        m.state = 0x0BADF00D
        print("random", bits, m.random(bits).hex(), f"state 0x{m.state:08X}")
    for bits, rounds in ((40, 1), (64, 20), (200, 5)):
        m.state = 0x2468ACE0
        c, nbytes = generate_prime(m, bits, rounds)
        print("prime", bits, rounds, c.to_bytes(nbytes, "little").hex(), f"state 0x{m.state:08X}")


if __name__ == "__main__":
    main()
