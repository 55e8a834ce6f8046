#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_exports: one input per golden script
(tests/cli/*.zp) and one per flow below (published vectors and the key,
generator and cipher round trips), in the input format fuzz_exports.cpp
describes.

  exports_seeds.py --header include/zelph.h --out DIR tests/cli/*.zp
"""
import argparse
import os
import re
import struct
import sys

# The driver's argument order per export: r a register index, i an integer,
# h a selector byte of the driver, b bytes.
SIGNATURES = {
    "SETOPTION": "ii", "GETOPTION": "ii", "PUTREG": "hbr", "PUTREGADD": "hbrri", "PUTREGASCIIZ": "hbr",
    "GETREG": "r", "GETREGADD": "rh", "GETREGASCIIZ1": "r", "GETREGASCIIZ2": "rh", "GETREGBYTE": "ri",
    "COPYREG": "rr", "SWAPREG": "rr", "REGCLEAR": "r", "REGGETLEN": "r", "REGREVERSE": "rr",
    "REGCHANGEENDIAN": "rr", "REGCONCATBYTE": "ri", "REGCONCATREG": "rrr", "REGSPLIT": "rirr",
    "TRIMLZEROES": "rr", "BREAKSTRING": "riiir", "ADD": "rrr", "SUB": "rrr", "INCR": "rr", "DECR": "rr",
    "ISZERO": "r", "ISODD": "r", "ISEQUAL": "rr", "ISNOTEQUAL": "rr", "ISLESS": "rr", "MULBY2": "rr",
    "DIVBY2": "rrr", "MUL": "rrr", "DIV": "rrrr", "MOD": "rrr", "POW": "rrr", "POWMOD": "rrrr", "GCD": "rrr",
    "MODINV": "rrr", "DEC2HUGE": "rr", "HUGE2DEC": "rr", "HEX2HUGE": "rr", "HUGE2HEX": "rr", "BIN2HUGE": "rr",
    "HUGE2BIN": "rr", "BASE642HUGE": "rr", "HUGE2BASE64": "rr", "READPRIMES": "i", "ISPRIME_DIV": "r",
    "ISPRIME_SLOW": "r", "ISPRIME_F": "ir", "ISPRIME_RB": "ir", "ISPRIME_RB_TEST": "ir", "ISRELPRIME": "rr",
    "GENERATERANDOM": "ir", "GENERATEPRIME": "iir", "INITBBS": "iirr", "GENERATEBBSRANDOMBITS": "iirrrr",
    "GENERATERSARANDOMBITS": "irrrrr", "GENERATERSAKEYS": "iirrr", "ENCRYPT_RSA": "rrrr",
    "DECRYPT_RSA": "rrrr", "DH_GENPARAMS": "irr", "DH_GENPARAMS_V1": "irr", "DH_STEP1": "rrrr",
    "DH_STEP2": "rrrr", "ENCRYPT_AES_1BLOCK": "rrr", "DECRYPT_AES_1BLOCK": "rrr", "ENCRYPT_AES_ECB": "rrr",
    "DECRYPT_AES_ECB": "rrr", "ENCRYPT_AES_CBC": "rrrr", "DECRYPT_AES_CBC": "rrr", "ENCRYPT_ARC4": "rrri",
    "DECRYPT_ARC4": "rrri", "HASH_CRC32": "rr", "HASH_MD5": "rr", "HASH_SHA_1": "rr", "HASH_SHA_256": "rr",
}

# Flows in the scripts' notation: published vectors (FIPS-197 C.1, SP 800-38A
# F.2.1, the Arcfour draft, FIPS 180 "abc", RFC 1321) and round trips.
FLOWS = {
    "aes_fips197": """
PUTREG 0x000102030405060708090a0b0c0d0e0f 0; PUTREG 0x00112233445566778899aabbccddeeff 1
ENCRYPT_AES_1BLOCK 1 0 2; DECRYPT_AES_1BLOCK 2 0 3; ISEQUAL 1 3
PUTREG 0x000102030405060708090a0b0c0d0e0f1011121314151617 4; ENCRYPT_AES_1BLOCK 1 4 5
ENCRYPT_AES_ECB 1 0 6; DECRYPT_AES_ECB 6 0 7; ENCRYPT_AES_ECB 7 7 7; CHECKTESTVECTORS_AES
""",
    "aes_cbc": """
PUTREG 0x2b7e151628aed2a6abf7158809cf4f3c 0; PUTREG 0x000102030405060708090a0b0c0d0e0f 1
PUTREG 0x6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51 2
ENCRYPT_AES_CBC 2 0 1 3; DECRYPT_AES_CBC 3 0 4; ENCRYPT_AES_CBC 2 0 5 6; DECRYPT_AES_CBC 6 0 6
ENCRYPT_AES_CBC 0 0 0 0; DECRYPT_AES_CBC 0 0 0
""",
    "arc4": """
PUTREG 0x0102030405 0; PUTREG 0x0000000000000000 1; ENCRYPT_ARC4 1 0 2 0; DECRYPT_ARC4 2 0 3 0
ENCRYPT_ARC4 1 0 2 256; ENCRYPT_ARC4 0 0 0 1; DECRYPT_ARC4 1 4 5 0; CHECKTESTVECTORS_ARC4
""",
    "digests": """
PUTREGASCIIZ "abc" 0; HASH_SHA_256 0 1; HASH_SHA_1 0 2; HASH_MD5 0 3; HASH_CRC32 0 4
PUTREGASCIIZ "123456789" 5; HASH_CRC32 5 5; HASH_MD5 6 6; HASH_SHA_1 6 7; HASH_SHA_256 1 1
CHECKTESTVECTORS_MD5; CHECKTESTVECTORS_SHA_1; CHECKTESTVECTORS_SHA_256
""",
    "rsa": """
GENERATERSAKEYS 64 3 0 1 2; PUTREG 0x41424344 3; ENCRYPT_RSA 3 0 2 4; DECRYPT_RSA 4 1 2 5; ISEQUAL 3 5
GENERATERSAKEYS 61 2 6 7 8; ENCRYPT_RSA 2 0 2 9; PUTREG 0x414243 3; ENCRYPT_RSA 3 0 2 4
GENERATERSARANDOMBITS 4 3 0 2 10 11; GENERATERSARANDOMBITS 2 11 0 2 11 11
""",
    "dh": """
DH_GENPARAMS 24 0 1; DH_STEP1 0 1 2 3; DH_STEP1 0 1 4 5; DH_STEP2 0 5 2 6; DH_STEP2 0 3 4 7; ISEQUAL 6 7
DH_GENPARAMS_V1 20 8 9; REGCLEAR 10; DH_STEP1 8 9 10 10; DH_STEP2 8 9 10 11; DH_GENPARAMS 2 0 1
""",
    "generators": """
GENERATERANDOM 100 0; GENERATEPRIME 40 3 1; ISPRIME_RB 5 1; ISPRIME_RB_TEST 5 1; ISPRIME_F 5 1
ISPRIME_DIV 1; ISPRIME_SLOW 1; INITBBS 32 3 2 3; GENERATEBBSRANDOMBITS 8 0 3 2 4 5
GENERATEBBSRANDOMBITS 8 1 5 2 6 5; GENERATEBBSRANDOMBITS 4 0 7 2 8 9; ISRELPRIME 3 2
PUTREG 0x01000000 10; GENERATEBBSRANDOMBITS 4 1 10 10 11 12; READPRIMES 1; ISPRIME_DIV 1
""",
}

TOKEN = re.compile(r'"((?:[^"\\]|\\.)*)"|(-?0x[0-9a-fA-F]*)|(-?\d+)|(_)')


def export_order(header):
    names = re.findall(r"ZP_API (ZP_[A-Z0-9_]+)\(", open(header).read())
    return [n[3:] for n in names]


def parse_value(tok):
    text, hexa, num, blank = tok
    if hexa:
        digits = hexa[2:] if not hexa.startswith("-") else hexa[3:]
        return bytes.fromhex(digits if len(digits) % 2 == 0 else "0" + digits)
    if num:
        return int(num)
    if blank:
        return 0
    return text.encode().decode("unicode_escape").encode("latin-1")


def enc_reg(v):
    if isinstance(v, bytes):
        v = 0
    if 0 <= v < 44:
        return bytes([v])
    if v == -1:
        return b"\xf8"
    return b"\xfe" + struct.pack("<i", max(-2**31, min(2**31 - 1, v)))


def enc_int(v):
    if isinstance(v, bytes):
        v = len(v)
    if -64 <= v < 0xE0 - 0x40:
        return bytes([v + 0x40])
    return b"\xfe" + struct.pack("<i", max(-2**31, min(2**31 - 1, v)))


def enc_bytes(v):
    if isinstance(v, int):
        v = b"" if v == 0 else str(v).encode()
    v = v[:4096]
    return (bytes([len(v)]) if len(v) < 0xFF else b"\xff" + struct.pack("<H", len(v))) + v


def encode_command(order, name, values):
    if name not in order:
        return b""  # a command of the host (comments, printing), not an export
    out = bytes([order.index(name)])
    sig = SIGNATURES.get(name, "")
    if name in ("PUTREG", "PUTREGASCIIZ"):
        values = [b"\x00"] + values  # selector 0: bytes through a handle / text
    elif name == "PUTREGADD":
        p, n, r = (values + [0, 0, 0])[:3]
        values = [b"\x00", p, 0, r, n]
    values = values + [0] * (len(sig) - len(values))
    for kind, v in zip(sig, values):
        if kind == "r":
            out += enc_reg(v)
        elif kind == "i":
            out += enc_int(v)
        elif kind == "h":
            out += bytes([v[0] if isinstance(v, bytes) and v else 0])
        else:
            out += enc_bytes(v)
    return out


def encode_script(order, text):
    out = b""
    for line in text.splitlines():
        line = re.sub(r'#(?=(?:[^"]*"[^"]*")*[^"]*$).*', "", line)
        for command in line.split(";"):
            m = re.match(r"\s*([A-Z0-9_]+)(.*)", command)
            if m:
                values = [parse_value(t) for t in TOKEN.findall(m.group(2))]
                out += encode_command(order, m.group(1), values)
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--header", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("scripts", nargs="*")
    args = ap.parse_args()
    order = export_order(args.header)
    if len(order) != 85 or set(SIGNATURES) - set(order):
        return "the export list of the header and the signatures here disagree"
    os.makedirs(args.out, exist_ok=True)
    inputs = {os.path.splitext(os.path.basename(s))[0]: open(s).read() for s in args.scripts}
    inputs.update(FLOWS)
    for name, text in inputs.items():
        with open(os.path.join(args.out, name), "wb") as f:
            f.write(encode_script(order, text))
    return 0


if __name__ == "__main__":
    sys.exit(main())
