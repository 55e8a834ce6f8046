#!/usr/bin/env python3
"""Writes known_answers.h, the known answers of the Windows host test, with
Python's integers, base64, zlib and hashlib and OpenSSL's AES and ARC4 (through
the cryptography package) as the oracles, over the published inputs of
FIPS-197, SP 800-38A, RFC 1321 and FIPS 180.

  make_known_answers.py > tests/windows/known_answers.h
  make_known_answers.py --check tests/windows/known_answers.h

A case names an export, its expected result and error word, and its arguments
in order: "r:HEX" a source register holding those bytes, "o:HEX" a destination
register that must end holding them, "p:HEX" a destination register whose
bytes must begin with them (the rest is random), "i:N" a 32-bit integer.
Source registers must still hold their bytes after the call. Huge integers are
stored trimmed (zero is one zero limb), so every result below has exactly one
correct byte string.
"""
import argparse
import base64
import hashlib
import math
import random
import sys
import zlib

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

try:
    from cryptography.hazmat.decrepit.ciphers.algorithms import ARC4
except ImportError:  # releases before the move
    ARC4 = algorithms.ARC4

SEED = 20261223


def limbs(v):
    """v as trimmed 32-bit little-endian limbs."""
    n = max(1, (v.bit_length() + 31) // 32)
    return v.to_bytes(4 * n, "little")


def r(b):
    return "r:" + b.hex()


def o(b):
    return "o:" + b.hex()


def i(n):
    return f"i:{n}"


def p(b):
    return "p:" + b.hex()


def aes(key, mode, data, decrypt=False):
    c = Cipher(algorithms.AES(key), mode)
    ctx = c.decryptor() if decrypt else c.encryptor()
    return ctx.update(data) + ctx.finalize()


def arc4(key, data):
    return Cipher(ARC4(key), mode=None).encryptor().update(data)


def digests_and_ciphers(add):
    """Known answers of the digest, cipher, self-test and primality exports."""
    rnd = random.Random(SEED + 1)
    for data in (b"", b"abc", b"123456789", b"\x00\x01\x00zero\x00", rnd.randbytes(1000)):
        add("ZP_HASH_CRC32", [r(data), o(zlib.crc32(data).to_bytes(4, "big"))])
        add("ZP_HASH_MD5", [r(data), o(hashlib.md5(data).digest())])
        add("ZP_HASH_SHA_1", [r(data), o(hashlib.sha1(data).digest())])
        add("ZP_HASH_SHA_256", [r(data), o(hashlib.sha256(data).digest())])
    # FIPS-197 Appendix C: one block under 128-, 192- and 256-bit keys.
    block = bytes.fromhex("00112233445566778899aabbccddeeff")
    for n in (16, 24, 32):
        key = bytes(range(n))
        ct = aes(key, modes.ECB(), block)
        add("ZP_ENCRYPT_AES_1BLOCK", [r(block), r(key), o(ct)])
        add("ZP_DECRYPT_AES_1BLOCK", [r(ct), r(key), o(block)])
    # SP 800-38A F.1 and F.2: the first block of each example. The padded
    # encryptions end in a random block; a single decrypted block ends in 0x2a,
    # more than its length, so no pad is removed.
    p1 = bytes.fromhex("6bc1bee22e409f96e93d7e117393172a")
    iv = bytes(range(16))
    for key in (bytes.fromhex("2b7e151628aed2a6abf7158809cf4f3c"),
                bytes.fromhex("8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b"),
                bytes.fromhex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4")):
        ecb, cbc = aes(key, modes.ECB(), p1), aes(key, modes.CBC(iv), p1)
        add("ZP_ENCRYPT_AES_ECB", [r(p1), r(key), p(ecb)])
        add("ZP_DECRYPT_AES_ECB", [r(ecb), r(key), o(p1)])
        add("ZP_ENCRYPT_AES_CBC", [r(p1), r(key), r(iv), p(cbc)])
        add("ZP_DECRYPT_AES_CBC", [r(cbc + iv), r(key), o(p1)])
    # Refusals: the result code, the export's error bit, the destination kept.
    key = bytes(16)
    keep = r(b"keep")
    for name, args, result, error in (
            ("ZP_ENCRYPT_AES_1BLOCK", [r(block[:15]), r(key), keep], 2, 0x400),
            ("ZP_DECRYPT_AES_1BLOCK", [r(block), r(key[:15]), keep], 1, 0x800),
            ("ZP_ENCRYPT_AES_ECB", [r(block), r(bytes(33)), keep], 1, 0x100),
            ("ZP_DECRYPT_AES_ECB", [r(p1), r(key[:15]), keep], 1, 0x200),
            ("ZP_ENCRYPT_AES_CBC", [r(block), r(key), r(iv[:5]), keep], 2, 0x40),
            ("ZP_DECRYPT_AES_CBC", [r(p1 + b"\x00"), r(key), keep], 2, 0x80),
            ("ZP_ENCRYPT_RSA", [r(limbs(64)), r(limbs(3)), r(limbs(55)), keep], 2, 0x10),
            ("ZP_DECRYPT_RSA", [r(b"\x01\x02\x03"), r(limbs(27)), r(limbs(55)), keep], 1, 0x20),
            ("ZP_DH_STEP1", [r(limbs(0)), r(limbs(5)), r(limbs(6)), keep], 1, 0x2000),
            ("ZP_DH_STEP1", [r(limbs(23)), r(limbs(1)), r(limbs(6)), keep], 2, 0x2000),
            ("ZP_DH_STEP2", [r(limbs(23)), r(limbs(23)), r(limbs(6)), keep], 2, 0x2000)):
        add(name, args, result=result, error=error)
    # Textbook RSA and a Diffie-Hellman step on small numbers.
    add("ZP_ENCRYPT_RSA", [r(limbs(8)), r(limbs(3)), r(limbs(55)), o(limbs(pow(8, 3, 55)))])
    add("ZP_DECRYPT_RSA", [r(limbs(pow(8, 3, 55))), r(limbs(27)), r(limbs(55)), o(limbs(8))])
    add("ZP_DH_STEP1", [r(limbs(23)), r(limbs(5)), r(limbs(6)), o(limbs(pow(5, 6, 23)))])
    add("ZP_DH_STEP2", [r(limbs(23)), r(limbs(19)), r(limbs(6)), o(limbs(pow(19, 6, 23)))])
    # ARC4: the classic published vectors (keys too short for OpenSSL), then
    # OpenSSL's keystream, with a discard of 256 bytes.
    for key, text, ct in ((b"Key", b"Plaintext", "bbf316e8d940af0ad3"), (b"Wiki", b"pedia", "1021bf0420"),
                          (b"Secret", b"Attack at dawn", "45a01f645fc35b383552544b9bf5")):
        add("ZP_ENCRYPT_ARC4", [r(text), r(key), o(bytes.fromhex(ct)), i(0)])
        add("ZP_DECRYPT_ARC4", [r(bytes.fromhex(ct)), r(key), o(text), i(0)])
    key = bytes(range(1, 17))  # the 128-bit key of RFC 6229
    data = b"\x00ten bytes"[:10]
    add("ZP_ENCRYPT_ARC4", [r(data), r(key), o(arc4(key, bytes(256) + data)[256:]), i(256)])
    add("ZP_ENCRYPT_ARC4", [r(b""), r(b"Secret"), o(b""), i(0)], result=1, error=0x8000)
    for name in ("ARC4", "AES", "MD5", "SHA_1", "SHA_256"):
        add("ZP_CHECKTESTVECTORS_" + name, [])
    # Primality: deterministic answers, and probable primes far beyond doubt.
    for v, want in ((2, 1), (4, 0), (12553, 1), (12569 * 12577, 1)):
        add("ZP_ISPRIME_DIV", [r(limbs(v))], result=want)
    for v, want in ((3, 1), (9, 0), (1000003, 1), (1000001, 0)):
        add("ZP_ISPRIME_SLOW", [r(limbs(v))], result=want)
    for name in ("ZP_ISPRIME_F", "ZP_ISPRIME_RB", "ZP_ISPRIME_RB_TEST"):
        add(name, [i(20), r(limbs(2**127 - 1))], result=1)
        add(name, [i(20), r(limbs((2**61 - 1) * (2**31 - 1)))], result=0)
    add("ZP_ISRELPRIME", [r(limbs(35)), r(limbs(64))], result=1)
    add("ZP_ISRELPRIME", [r(limbs(35)), r(limbs(15))], result=0)
    add("ZP_READPRIMES", [i(1500)], result=1500)


def cases():
    rnd = random.Random(SEED)

    def number(max_limbs):
        n = rnd.choice([k for k in (1, 1, 2, 3, 5, 8, 13, 21, 34) if k < max_limbs] + [max_limbs])
        return rnd.getrandbits(32 * n) | (1 << (32 * n - 1))  # exactly n limbs

    out = []
    add = lambda name, args, result=0, error=0: out.append((name, result, error, args))
    for size, count in ((4, 3), (24, 2), (70, 2)):
        for _ in range(count):
            a, b = number(size), number(size)
            if a < b:
                a, b = b, a
            add("ZP_ADD", [r(limbs(a)), r(limbs(b)), o(limbs(a + b))])
            add("ZP_SUB", [r(limbs(a)), r(limbs(b)), o(limbs(a - b))])
            add("ZP_MUL", [r(limbs(a)), r(limbs(b)), o(limbs(a * b))])
            d = number(max(1, size // 3))
            add("ZP_DIV", [r(limbs(a * d + b % d)), r(limbs(d)), o(limbs(a)), o(limbs(b % d))])
            add("ZP_MOD", [r(limbs(a)), r(limbs(d)), o(limbs(a % d))])
            m = number(size) | 1
            e = number(3)
            add("ZP_POWMOD", [r(limbs(a)), r(limbs(e)), r(limbs(m)), o(limbs(pow(a, e, m)))])
            g = number(size // 4 + 1)
            add("ZP_GCD", [r(limbs(a * g)), r(limbs(b * g)), o(limbs(math.gcd(a * g, b * g)))])
            while math.gcd(a, m) != 1:
                a += 1
            add("ZP_MODINV", [r(limbs(a)), r(limbs(m)), o(limbs(pow(a, -1, m)))])
            add("ZP_ISLESS", [r(limbs(b)), r(limbs(a))], result=1 if b < a else 0)
            add("ZP_INCR", [r(limbs(a)), o(limbs(a + 1))])
            add("ZP_DECR", [r(limbs(a)), o(limbs(a - 1))])
            add("ZP_MULBY2", [r(limbs(a)), o(limbs(2 * a))])
            add("ZP_DIVBY2", [r(limbs(a)), o(limbs(a // 2)), o(limbs(a % 2))])
            add("ZP_HUGE2DEC", [r(limbs(a)), o(str(a).encode())])
            add("ZP_DEC2HUGE", [r(str(b).encode()), o(limbs(b))])
            hexa = "".join(f"{x:08X}" for x in reversed([int.from_bytes(limbs(a)[k:k + 4], "little")
                                                         for k in range(0, len(limbs(a)), 4)]))
            add("ZP_HUGE2HEX", [r(limbs(a)), o(hexa.encode())])
            add("ZP_HEX2HUGE", [r(hexa.lower().encode()), o(limbs(a))])
            bina = "".join(f"{int(c, 16):04b}" for c in hexa)
            add("ZP_HUGE2BIN", [r(limbs(a)), o(bina.encode())])
            add("ZP_BIN2HUGE", [r(bina.encode()), o(limbs(a))])
            raw = rnd.randbytes(rnd.randrange(0, 70))
            add("ZP_HUGE2BASE64", [r(raw), o(base64.b64encode(raw))])
            add("ZP_BASE642HUGE", [r(base64.b64encode(raw)), o(raw)])
    # Results with their codes and error bits.
    a, b = number(8), number(8)
    lo, hi = min(a, b), max(a, b)
    add("ZP_SUB", [r(limbs(lo)), r(limbs(hi)), o(limbs(hi - lo))], result=1, error=0x8)
    add("ZP_MODINV", [r(limbs(6)), r(limbs(9)), o(limbs(0))], result=1, error=0x2)
    add("ZP_BASE642HUGE", [r(b"QUJD\x00RA"), o(b"ABC")], result=1, error=0x1000)
    add("ZP_POW", [r(limbs(a)), r(limbs(7)), o(limbs(a ** 7))])
    add("ZP_POW", [r(limbs(0x10001)), r(limbs(0)), o(limbs(1))])
    # Zero is one zero limb; 1 to 3 ragged bytes count for nothing.
    add("ZP_ISZERO", [r(bytes(12))], result=1)
    add("ZP_ISZERO", [r(limbs(a))], result=0)
    add("ZP_ISODD", [r(limbs(a | 1) + b"\x00\x00")], result=1)
    add("ZP_ISEQUAL", [r(limbs(a)), r(limbs(a))], result=1)
    add("ZP_ISEQUAL", [r(limbs(a)), r(limbs(a) + bytes(4))], result=0)
    add("ZP_ISNOTEQUAL", [r(limbs(a)), r(limbs(a) + bytes(4))], result=1)
    # Byte strings, zero bytes inside.
    raw = b"\x00A\x00B\xff\x00\x01\x02"
    add("ZP_REGREVERSE", [r(raw), o(raw[::-1])])
    add("ZP_REGCHANGEENDIAN", [r(raw), o(b"".join(raw[k:k + 4][::-1] for k in range(0, 8, 4)))])
    add("ZP_REGCHANGEENDIAN", [r(raw[:6]), r(b"keep")], result=1)
    add("ZP_REGCONCATREG", [r(raw), r(b"\x00z"), o(raw + b"\x00z")])
    add("ZP_REGSPLIT", [r(raw), i(3), o(raw[:3]), o(raw[3:])])
    add("ZP_REGSPLIT", [r(raw), i(-2), o(b""), o(raw)])
    add("ZP_TRIMLZEROES", [r(b"000123"), o(b"123")])
    add("ZP_TRIMLZEROES", [r(b""), o(b"0")])
    # The published layout example: groups of 4, one space, 2 groups a line.
    add("ZP_BREAKSTRING", [r(b"0123456789ABCDEF"), i(4), i(1), i(2), o(b"0123 4567 \r\n89AB CDEF \r\n")])
    digests_and_ciphers(add)
    return out


def header():
    lines = [
        "/* Generated by tests/windows/make_known_answers.py (Python integers, base64",
        " * and binascii as the oracle); do not edit. */",
        "static const struct zp_case zp_cases[] = {",
    ]
    for name, result, error, args in cases():
        quoted = ", ".join(f'"{a}"' for a in args) or "NULL"
        lines.append(f'    {{"{name}", {result}, 0x{error:x}, {{{quoted}}}}},')
    lines.append("};")
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--check", metavar="FILE")
    args = ap.parse_args()
    text = header()
    if args.check:
        with open(args.check, encoding="utf-8") as f:
            if f.read() != text:
                print(f"{args.check} is out of date: regenerate it with {sys.argv[0]} > {args.check}")
                return 1
        print(f"{args.check}: {len(cases())} known answers up to date")
        return 0
    sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
