/*
 * zelph.h - the public interface of the ZELPH huge-integer and crypto library.
 *
 * ZELPH is a register machine. The library keeps one process-wide register
 * file: byte strings addressed by small indices (0 to 19 after start-up). A
 * host puts bytes into registers, calls operations that read registers and
 * replace the contents of destination registers, and takes the results back
 * out. There is no initialisation call: the first call of any export starts
 * the library up.
 *
 * Conventions that hold for every export
 * --------------------------------------
 * - Every argument is passed by reference (a pointer), so hosts that pass
 *   arguments by address declare and call the exports directly. On 32-bit
 *   Windows the exports are __stdcall with undecorated names (ZELPH.def).
 * - Integer arguments are int32_t. Arguments and results that carry a memory
 *   address are pointer-sized (intptr_t): the address of ZP_PUTREGADD, the
 *   address written by ZP_GETREGADD and the result of ZP_GETREGASCIIZ1. On
 *   32-bit builds this is exactly a 32-bit integer.
 * - Results are 0 unless stated otherwise; an operation that refuses or
 *   adjusts its input returns a small code (1, 2 or 3) and, where stated, ORs
 *   a bit into the global error word (read and cleared by ZP_GETGLOBALERROR).
 *   Truth values are 1 or 0.
 * - A register index outside 0 .. upper index, or a null pointer for an
 *   argument the export reads or writes (an integer, a handle, an address, a
 *   buffer): the export reads and writes nothing and returns -1 (ZP_GETREG
 *   returns a null handle, ZP_GETREGASCIIZ1 returns 0). Exceptions, where a
 *   null pointer has a meaning: a null text for ZP_PUTREGASCIIZ is the empty
 *   text, and the option exports ignore the value pointer for an option other
 *   than 1 or 2.
 * - Exhausted storage, or any other failure inside an export: the registers
 *   keep their previous contents and the export returns -1. Results are
 *   computed first and committed to the destinations last, so a destination
 *   may be the same register as any source.
 * - The library is safe for concurrent calls: one process-wide lock is held
 *   for the whole of each export, and start-up runs exactly once even when
 *   two first calls race. Registers are still shared by every caller.
 *
 * Huge integers
 * -------------
 * A huge integer is a register of 32-bit limbs, each little-endian, least
 * significant limb first. Only whole limbs count: 1 to 3 bytes after the last
 * whole limb are ignored, and an operand with no whole limb (empty, or 1 to 3
 * bytes) is zero everywhere. "Trimmed" means no zero limb at the top, zero
 * being one zero limb.
 */
#ifndef ZELPH_H
#define ZELPH_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define ZP_API __stdcall
#else
#define ZP_API
#endif

#ifndef ZP_DECL
#if defined(_WIN32)
#define ZP_DECL /* exported through ZELPH.def */
#else
#define ZP_DECL __attribute__((visibility("default")))
#endif
#endif

/* An OLE byte-string handle: points to the first byte of a block whose 32-bit
 * byte count is stored in the 4 bytes before it and which is followed by a
 * terminating zero. A null handle is the empty string. */
#if defined(_WIN32)
typedef wchar_t* ZP_BSTR;
#else
typedef char* ZP_BSTR;
#endif

#ifdef __cplusplus
extern "C" {
#endif

#if !defined(_WIN32)
/* On systems without OLE the library itself provides the byte-string
 * functions, with the Windows semantics: SysAllocStringByteLen copies len
 * bytes from psz (zero bytes if psz is null) and adds a terminating zero;
 * SysStringByteLen gives the byte count (0 for a null handle); SysFreeString
 * frees a handle (a null handle is ignored). */
ZP_DECL ZP_BSTR SysAllocStringByteLen(const char* psz, uint32_t len);
ZP_DECL uint32_t SysStringByteLen(ZP_BSTR bstr);
ZP_DECL void SysFreeString(ZP_BSTR bstr);
#endif

/* ---- Library state -------------------------------------------------------- */

/* The version as an integer: 103 for version 1.03. */
ZP_DECL int32_t ZP_API ZP_VERSION(void);

/* Returns the global error word and clears it. */
ZP_DECL int32_t ZP_API ZP_GETGLOBALERROR(void);

/* option 1: reload the prime table with the first *value primes; the count
 * loaded is written back (0 or negative loads 1500, above 10000 loads 10000).
 * option 2: make *value the upper register index; registers up to
 * min(old, new) keep their contents, added ones start empty. A value below 0
 * or above 1,000,000 changes nothing (the result is still 0); storage that
 * cannot be had changes nothing and gives -1.
 * Result: 0 for options 1 and 2, 1 for any other option (no effect). */
ZP_DECL int32_t ZP_API ZP_SETOPTION(const int32_t* option, int32_t* value);

/* option 1: *value := number of primes in the prime table; option 2: *value :=
 * the upper register index. Result 0; any other option: 1, *value untouched. */
ZP_DECL int32_t ZP_API ZP_GETOPTION(const int32_t* option, int32_t* value);

/* ---- Register transfers ---------------------------------------------------- */

/* register r := the bytes of handle *s (a null handle empties it). */
ZP_DECL int32_t ZP_API ZP_PUTREG(const ZP_BSTR* s, const int32_t* r);

/* register r := the *n bytes at address *p (*n <= 0 empties it and reads
 * nothing). A null address with *n > 0 is refused (-1). The bytes may lie in
 * a register's own storage (an address from ZP_GETREGADD). */
ZP_DECL int32_t ZP_API ZP_PUTREGADD(const intptr_t* p, const int32_t* n, const int32_t* r);

/* register r := text t up to its first zero byte, at most 16,777,216 bytes
 * (null t empties it). */
ZP_DECL int32_t ZP_API ZP_PUTREGASCIIZ(const char* t, const int32_t* r);

/* A new handle holding a copy of register r, or null when it is empty (also
 * for a bad index or exhausted storage); the host frees it with
 * SysFreeString. */
ZP_DECL ZP_BSTR ZP_API ZP_GETREG(const int32_t* r);

/* *p := address of register r's first byte (for an empty register, of a
 * static zero byte), *n := its length. The address is valid until the next
 * export call that changes that register or resizes the register file; the
 * bytes are followed by one zero byte. Host must not write through it. */
ZP_DECL int32_t ZP_API ZP_GETREGADD(const int32_t* r, intptr_t* p, int32_t* n);

/* The address of register r's first byte, as ZP_GETREGADD; 0 for a bad
 * index. */
ZP_DECL intptr_t ZP_API ZP_GETREGASCIIZ1(const int32_t* r);

/* Copies register r into buffer t up to and including its first zero byte, or
 * all of it plus a zero byte; at most 16,777,216 bytes before the zero. The
 * buffer must hold min(length, 16,777,216) + 1 bytes. */
ZP_DECL int32_t ZP_API ZP_GETREGASCIIZ2(const int32_t* r, char* t);

/* Byte at 1-based position *i of register r (negative positions count from
 * the end, -1 being the last byte), as 0..255; -1 for no such byte (and, as
 * everywhere, for a bad register index). */
ZP_DECL int32_t ZP_API ZP_GETREGBYTE(const int32_t* r, const int32_t* i);

/* register b := register a. */
ZP_DECL int32_t ZP_API ZP_COPYREG(const int32_t* a, const int32_t* b);

/* registers a and b exchange their contents. */
ZP_DECL int32_t ZP_API ZP_SWAPREG(const int32_t* a, const int32_t* b);

/* register r := empty. */
ZP_DECL int32_t ZP_API ZP_REGCLEAR(const int32_t* r);

/* Length of register r in bytes. */
ZP_DECL int32_t ZP_API ZP_REGGETLEN(const int32_t* r);

/* ---- Register byte-string operations --------------------------------------- */

/* register r := register a's bytes in reverse order. */
ZP_DECL int32_t ZP_API ZP_REGREVERSE(const int32_t* a, const int32_t* r);

/* register r := register a with the bytes of every 4-byte word reversed.
 * Result 1 (nothing written) when a's length is not a multiple of 4. */
ZP_DECL int32_t ZP_API ZP_REGCHANGEENDIAN(const int32_t* a, const int32_t* r);

/* register r := register r followed by byte *b. Result 1 and error bit 0x4000
 * (nothing written) when *b is outside 0..255. */
ZP_DECL int32_t ZP_API ZP_REGCONCATBYTE(const int32_t* r, const int32_t* b);

/* register r := register a followed by register b. */
ZP_DECL int32_t ZP_API ZP_REGCONCATREG(const int32_t* a, const int32_t* b, const int32_t* r);

/* k := *n limited to 0..length(a); register r1 := the first k bytes of a,
 * then register r2 := the rest (same register: it ends with the rest). */
ZP_DECL int32_t ZP_API ZP_REGSPLIT(const int32_t* a, const int32_t* n, const int32_t* r1,
                                   const int32_t* r2);

/* register r := register a without leading "0" characters, or "0". */
ZP_DECL int32_t ZP_API ZP_TRIMLZEROES(const int32_t* a, const int32_t* r);

/* register r := register a laid out in groups of *w bytes separated by *s
 * spaces, with "\r\n" after every *g groups (*g <= 0: no lines). *w = 0 is
 * taken as 1 and 1 is written back; *w < 0 or *s <= 0 inserts no spaces. A
 * line length (*s + *w) * *g <= 0 makes no line breaks. Result -1 when the
 * result would exceed 256 MiB (268,435,456 bytes): nothing is written, not
 * even the adjusted *w. Huge arguments that insert nothing are no error. */
ZP_DECL int32_t ZP_API ZP_BREAKSTRING(const int32_t* a, int32_t* w, const int32_t* s,
                                      const int32_t* g, const int32_t* r);

/* ---- Arithmetic ------------------------------------------------------------ */

/* register r := a + b, not trimmed: the longer operand's limb count (its
 * high zero limbs stay), plus a limb holding 1 when the sum carries out of
 * the top. Two operands without a whole limb give the one-limb 0. */
ZP_DECL int32_t ZP_API ZP_ADD(const int32_t* a, const int32_t* b, const int32_t* r);

/* register r := |a - b|, trimmed. Result 1 and error bit 0x8 when a < b. */
ZP_DECL int32_t ZP_API ZP_SUB(const int32_t* a, const int32_t* b, const int32_t* r);

/* register r := a + 1 (not trimmed, as ZP_ADD). */
ZP_DECL int32_t ZP_API ZP_INCR(const int32_t* a, const int32_t* r);

/* register r := a - 1, trimmed; zero of n limbs wraps to n limbs of
 * 0xFFFFFFFF (no report); a register without a whole limb gives the one-limb
 * 0xFFFFFFFF. */
ZP_DECL int32_t ZP_API ZP_DECR(const int32_t* a, const int32_t* r);

/* 1 when register a is zero (empty, or only zero limbs), else 0. */
ZP_DECL int32_t ZP_API ZP_ISZERO(const int32_t* a);

/* Bit 0 of register a's first limb; 1 for an empty register (the parity
 * test's value when there is no first byte), 0 for 1 to 3 bytes (no whole
 * limb: zero). */
ZP_DECL int32_t ZP_API ZP_ISODD(const int32_t* a);

/* 1 when registers a and b hold identical bytes (not values), else 0. */
ZP_DECL int32_t ZP_API ZP_ISEQUAL(const int32_t* a, const int32_t* b);

/* 0 when registers a and b hold identical bytes, else 1. */
ZP_DECL int32_t ZP_API ZP_ISNOTEQUAL(const int32_t* a, const int32_t* b);

/* 1 when the value of a is less than the value of b, else 0. */
ZP_DECL int32_t ZP_API ZP_ISLESS(const int32_t* a, const int32_t* b);

/* register r := 2a over a's whole limbs, not trimmed: one limb more when bit
 * 31 of the top whole limb is set (ragged bytes after it are dropped); no
 * whole limb gives the one-limb 0. */
ZP_DECL int32_t ZP_API ZP_MULBY2(const int32_t* a, const int32_t* r);

/* register r := a mod 2 (one limb), then register q := a div 2 (trimmed);
 * when q and r are the same register it ends with the quotient. No whole
 * limb: q := 0, r := 0. */
ZP_DECL int32_t ZP_API ZP_DIVBY2(const int32_t* a, const int32_t* q, const int32_t* r);

/* register r := a * b, trimmed (an operand without a whole limb is zero, so
 * the product is the one-limb 0). */
ZP_DECL int32_t ZP_API ZP_MUL(const int32_t* a, const int32_t* b, const int32_t* r);

/* register r := a mod b, then register q := a div b, both trimmed. When the
 * value of a is below that of b (a zero a of any length included), register
 * q := the one-limb 0 first, then register r := a as stored: its whole limbs,
 * high zero limbs kept, 1 to 3 trailing bytes dropped (the one-limb 0 when a
 * has no whole limb). So with q = r the register ends with the quotient, or
 * with the remainder when a < b. Result 1 and error bit 0x1 (nothing
 * written) when b is zero (empty, no whole limb, or only zero limbs). */
ZP_DECL int32_t ZP_API ZP_DIV(const int32_t* a, const int32_t* b, const int32_t* q,
                              const int32_t* r);

/* register r := a mod b, as ZP_DIV's remainder (a as stored when a < b). A
 * zero b writes nothing and returns 1 (no error bit). */
ZP_DECL int32_t ZP_API ZP_MOD(const int32_t* a, const int32_t* b, const int32_t* r);

/* register r := a ^ e, trimmed; a ^ 0 = 1 (also 0 ^ 0), 0 ^ e = 0, 1 ^ e = 1
 * for any e. A result longer than 2^31 - 1 bytes cannot be held by a
 * register: result -1, nothing written (checked before any work). */
ZP_DECL int32_t ZP_API ZP_POW(const int32_t* a, const int32_t* e, const int32_t* r);

/* register r := a ^ e mod m, trimmed and below m; a may be at or above m.
 * e = 0 (any zero, an empty register or one without a whole limb included)
 * gives exactly the one-limb 1 whatever m is (m = 1 included); m = 1 with
 * e > 0 gives the one-limb 0. A zero m (also with e = 0) writes nothing
 * and returns 1 (no error bit). */
ZP_DECL int32_t ZP_API ZP_POWMOD(const int32_t* a, const int32_t* e, const int32_t* m,
                                 const int32_t* r);

/* register r := gcd(a, b) by Euclid with remainders. The smaller operand is
 * the first one unless the value of b is below that of a. When the smaller
 * is zero the result is the other operand as stored (so gcd(0, 0) is b as
 * stored); when the smaller divides the other (equal values included) the
 * result is the smaller as stored; otherwise it is trimmed. "As stored" means
 * the whole limbs, high zero limbs kept (the one-limb 0 for an operand with
 * no whole limb). */
ZP_DECL int32_t ZP_API ZP_GCD(const int32_t* a, const int32_t* b, const int32_t* r);

/* register r := the inverse of a modulo m, in 0..m-1, trimmed; result 0.
 * The inverse exists when ZP_GCD(a, m) gives byte for byte the one-limb 1:
 * a gcd of 1 that is an operand stored with high zero limbs counts as not 1
 * (a = 1 stored in two limbs has no inverse). Without one: register r := the
 * one-limb 0, result 1 and error bit 0x2. Inputs at the edge, by the same
 * byte-for-byte gcd test: a = 0 with m the one-limb 1 gives 0 (modulo 1
 * every number is 0, and 0 * 0 = 1 mod 1); a the one-limb 1 with m = 0 gives
 * 1 (without a modulus the integers themselves remain, where 1 is its own
 * inverse; every other a has none); a = 0 with any other m has none. */
ZP_DECL int32_t ZP_API ZP_MODINV(const int32_t* a, const int32_t* m, const int32_t* r);

/* ---- Number text conversions ----------------------------------------------- */

/* Number texts are plain ASCII bytes in a register, with no terminator. The
 * readers filter and never refuse: every byte that is not a digit of the base
 * (or, for Base64, not a letter, digit, "+", "/" or "=") is dropped wherever
 * it stands, zero bytes included. */

/* register r := the number whose decimal digits are those of text s. The
 * empty text, the text "0" and a text without digits give the one-limb 0;
 * any other text whose digits are all zeros gives a zero of two limbs (eight
 * zero bytes); every other result is trimmed. */
ZP_DECL int32_t ZP_API ZP_DEC2HUGE(const int32_t* s, const int32_t* r);

/* register r := the decimal text of the whole limbs of register a, no
 * leading zeros; "0" for zero of any length and for an empty register. */
ZP_DECL int32_t ZP_API ZP_HUGE2DEC(const int32_t* a, const int32_t* r);

/* register r := the limbs given by hexadecimal text s (either case), 8 digits
 * a limb, the last 8 digits being limb 0; a digit count that is not a
 * multiple of 8 is padded with zeros in front. Nothing is trimmed: leading
 * zero digits give zero limbs on top; no digit at all gives an empty
 * register. */
ZP_DECL int32_t ZP_API ZP_HEX2HUGE(const int32_t* s, const int32_t* r);

/* register r := every whole limb of a as 8 uppercase hexadecimal digits, the
 * most significant limb first, zero limbs included; 1 to 3 bytes after the
 * last whole limb are not written; an empty register gives an empty text. */
ZP_DECL int32_t ZP_API ZP_HUGE2HEX(const int32_t* a, const int32_t* r);

/* As ZP_HEX2HUGE for binary text: digits "0" and "1", 32 digits a limb. */
ZP_DECL int32_t ZP_API ZP_BIN2HUGE(const int32_t* s, const int32_t* r);

/* As ZP_HUGE2HEX with 32 binary digits a limb. */
ZP_DECL int32_t ZP_API ZP_HUGE2BIN(const int32_t* a, const int32_t* r);

/* register r := the bytes decoded from the Base64 text s. The kept
 * characters are read in groups of four; "=" in the third or fourth place of
 * a group gives one or two bytes of it and ends the decoding (the rest is
 * ignored); "=" in the first or second place counts as the value 255 in that
 * group's bytes (cut to 8 bits) and decoding goes on; a final group of 1 to 3
 * characters gives nothing. Result 1 and error bit 0x1000 when the number of
 * kept characters is not a multiple of 4; the result is stored anyway. */
ZP_DECL int32_t ZP_API ZP_BASE642HUGE(const int32_t* s, const int32_t* r);

/* register r := the Base64 text of register a's bytes in storage order
 * (standard alphabet, "=" padding, no line breaks); empty gives empty. */
ZP_DECL int32_t ZP_API ZP_HUGE2BASE64(const int32_t* a, const int32_t* r);

/* ---- Prime table ----------------------------------------------------------- */

/* Loads the first *n primes into the prime table (*n <= 0 loads 1500, above
 * 10000 loads 10000; the count loaded is written back). Result: the table
 * size before the call. */
ZP_DECL int32_t ZP_API ZP_READPRIMES(int32_t* n);

/* ---- Primality tests ------------------------------------------------------- */

/* Truth values 1 or 0; registers are only read. */

/* ---- Random numbers, bit generators and prime generation ------------------- */

/* Key material mixes in the system's cryptographic generator. */

/* ---- RSA ------------------------------------------------------------------- */

/* Textbook RSA on huge integers: no padding scheme. */

/* ---- Diffie-Hellman -------------------------------------------------------- */

/* Finite-field key agreement over a safe prime. */

/* ---- AES ------------------------------------------------------------------- */

/* AES-128/192/256 (FIPS-197): single block, ECB and CBC. The key is a
 * register of exactly 16, 24 or 32 bytes, used as it stands (no derivation).
 * Each export checks, in this order, the key length (result 1) and then the
 * data length (result 2, where stated); a failed check ORs the export's bit
 * into the global error word and changes no register. On success the
 * destination receives the result (0); no input register changes, and any
 * register may be data, key and destination at once. Decrypting with a wrong
 * key, or bytes that no encryption made, is not detected: the result is the
 * deciphered bytes less what their last byte says to remove.
 *
 * Padding (ECB and CBC encryption): a plaintext of L bytes gets n = 16 -
 * (L mod 16) bytes, 1 to 16: n - 1 filler bytes drawn from the library's
 * uniform source (not secret, not checked on decryption) and then the byte n.
 * Pad removal: when the last decrypted byte a is 1 to the decrypted length
 * the last a bytes go, otherwise (0, or larger) nothing does; a is not
 * compared with 16 and the removed bytes are not inspected.
 *
 * Engines: on processors with the AES instructions (x86, 32- and 64-bit) the
 * library uses them, in constant time. Elsewhere it uses the table-driven
 * cipher, whose table look-ups depend on key and data, so it is NOT
 * constant-time: a program that shares the processor's caches may learn key
 * bits from its timing. Both give the same bytes. The round keys are wiped
 * after every call. */

/* register r := AES(register d) under key k; d must be exactly 16 bytes.
 * Result 1 (bad key length) or 2 (d not 16 bytes), error bit 0x400. */
ZP_DECL int32_t ZP_API ZP_ENCRYPT_AES_1BLOCK(const int32_t* d, const int32_t* k, const int32_t* r);

/* register r := AES^-1(register d) under key k; d must be exactly 16 bytes.
 * Result 1 or 2 as above, error bit 0x800. */
ZP_DECL int32_t ZP_API ZP_DECRYPT_AES_1BLOCK(const int32_t* d, const int32_t* k, const int32_t* r);

/* register r := ECB encryption of register d (any length, also empty),
 * padded: L + n bytes. Result 1 (bad key length), error bit 0x100. Every
 * call draws n - 1 numbers from the uniform source. A result that would pass
 * 2^31 - 1 bytes cannot be held by a register: -1, nothing written, no draw. */
ZP_DECL int32_t ZP_API ZP_ENCRYPT_AES_ECB(const int32_t* d, const int32_t* k, const int32_t* r);

/* register r := ECB decryption of register d, pad removed. Result 1 (bad key
 * length) or 2 (length of d not a multiple of 16; empty passes and gives an
 * empty result), error bit 0x200. */
ZP_DECL int32_t ZP_API ZP_DECRYPT_AES_ECB(const int32_t* d, const int32_t* k, const int32_t* r);

/* register r := C1 .. Cm IV: the CBC encryption of the padded register d
 * (C0 = IV, Ci = AES(Pi xor Ci-1)) followed by the 16-byte IV, L + n + 16
 * bytes. Register v holds the IV: exactly 16 bytes, or empty for a random IV.
 * A random IV is 16 draws from the uniform source (after the pad's), each
 * XORed with a byte of the operating system's cryptographic generator: the
 * uniform source alone is predictable, and a predictable IV breaks CBC
 * against chosen plaintext. When the system generator fails the call returns
 * -1 and nothing changes, the uniform source included; so does a result that
 * would pass 2^31 - 1 bytes. Result 1 (bad key length) or 2 (v neither empty
 * nor 16 bytes), error bit 0x40. */
ZP_DECL int32_t ZP_API ZP_ENCRYPT_AES_CBC(const int32_t* d, const int32_t* k, const int32_t* v,
                                         const int32_t* r);

/* register r := CBC decryption of register d, whose last 16 bytes are the IV
 * (they are not decrypted), pad removed; d of 0 or 16 bytes gives an empty
 * result. Result 1 (bad key length) or 2 (length of d not a multiple of 16),
 * error bit 0x80. */
ZP_DECL int32_t ZP_API ZP_DECRYPT_AES_CBC(const int32_t* d, const int32_t* k, const int32_t* r);

/* ---- ARC4 ------------------------------------------------------------------ */

/* The ARC4 stream cipher (RC4), with an optional keystream discard. ARC4 is
 * its own inverse: both exports do the same. It is a broken cipher, kept for
 * compatibility; its state is wiped after every call. */

/* register r := register d enciphered under key k after the first *n
 * keystream bytes are thrown away (*n <= 0: none; *n is only read). ARC4
 * reads at most 256 key bytes: a longer key register is cut to its first 256
 * bytes in place, error bit 0x8000, result 2, and the output is the same as
 * under the uncut key. An empty key, or empty data with *n <= 0: register r
 * := empty, result 1 and error bit 0x8000 (this replaces a 2). Empty data with
 * *n > 0 and a key: register r := empty, result 0. Data that is also the key
 * is read before the cut; with k = r the register ends holding the result.
 * The discard costs a few nanoseconds a byte: the largest *n, 2^31 - 1,
 * takes seconds. */
ZP_DECL int32_t ZP_API ZP_ENCRYPT_ARC4(const int32_t* d, const int32_t* k, const int32_t* r,
                                      const int32_t* n);

/* The same operation as ZP_ENCRYPT_ARC4, with the same results and bit. */
ZP_DECL int32_t ZP_API ZP_DECRYPT_ARC4(const int32_t* d, const int32_t* k, const int32_t* r,
                                      const int32_t* n);

/* ---- Digests --------------------------------------------------------------- */

/* CRC-32, MD5, SHA-1 and SHA-256 of a register's bytes. */

/* ---- Known-answer self-tests ----------------------------------------------- */

/* Each returns its failure count: 0 on a correct library. */

/* Twelve AES vectors through the mode routines: FIPS-197 C.1-C.3 and the
 * first block of SP 800-38A F.1.1/F.1.3/F.1.5 single-block, two blocks of
 * those ECB examples, three blocks of the CBC examples F.2.1/F.2.3/F.2.5 with
 * their IV. Each counts a failed encryption and a failed decryption (of the
 * whole output, pad block and IV included) separately: 0 to 24. Changes no
 * register and no error bit; the uniform source stands 90 draws further on
 * (the ECB and CBC pads). */
ZP_DECL int32_t ZP_API ZP_CHECKTESTVECTORS_AES(void);

/* The five vectors of the Arcfour Internet-Draft, each enciphered and
 * deciphered without discard: 0 to 10. */
ZP_DECL int32_t ZP_API ZP_CHECKTESTVECTORS_ARC4(void);

#ifdef __cplusplus
}
#endif

#endif /* ZELPH_H */
