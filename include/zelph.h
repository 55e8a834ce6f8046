/*
 * zelph.h - the public interface of the ZELPH huge-integer and crypto library.
 *
 * ZELPH is a register machine. The library keeps one process-wide register
 * file: byte strings addressed by small indices (0 to 19 after start-up). A
 * host puts bytes into registers, calls operations that read registers and
 * replace the contents of destination registers, and takes the results back
 * out. There is no initialisation call: the first call of any export starts
 * the library up. Should start-up find its storage exhausted, that call fails
 * as any export does on exhausted storage (below) and the next call starts up
 * afresh.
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
 * - Addresses, byte counts, string handles and buffers that a host passes
 *   (ZP_PUTREG, ZP_PUTREGADD, ZP_PUTREGASCIIZ, ZP_GETREGASCIIZ2) must be
 *   valid and large enough: a C interface cannot check them, so a wrong one
 *   is undefined behaviour (a crash, or the host's memory overwritten), not
 *   an error code. Only a null pointer is recognised.
 * - No register is ever longer than 2^31 - 1 bytes, the most the 32-bit
 *   length results can report. An export whose result could be longer (by
 *   a bound worked out before any work: the operands' limbs plus a carry
 *   limb for ZP_ADD, ZP_INCR and ZP_MULBY2, the sum of the operands' limbs
 *   for ZP_MUL, 8, 32 and about 2.41 characters per byte for ZP_HUGE2HEX,
 *   ZP_HUGE2BIN and ZP_HUGE2DEC, 4 per 3 for ZP_HUGE2BASE64, the sum of the
 *   lengths for the concatenations) returns -1 and writes nothing.
 * - Exhausted storage, or any other failure inside an export: the registers
 *   keep their previous contents and the export returns -1. Results are
 *   computed first and committed to the destinations last, so a destination
 *   may be the same register as any source.
 * - The library is safe for concurrent calls, and long calls run in
 *   parallel. Start-up runs exactly once even when two first calls race.
 *   One process-wide lock guards the register file. A long export (ZP_MUL,
 *   ZP_DIV and ZP_MOD of operands over 2 KiB in all, ZP_GCD and ZP_MODINV
 *   of operands over 512 bytes in all, ZP_POW, ZP_POWMOD,
 *   ZP_DEC2HUGE, ZP_HUGE2DEC, every primality test, random number, bit generator, prime,
 *   RSA and Diffie-Hellman export, the AES and ARC4 exports and the digests)
 *   takes it twice: to check its register indices and copy its input
 *   registers, and, after computing without it, to write its destinations;
 *   every other export holds it for the whole (short) call. What a host may
 *   rely on when threads share registers:
 *   - each call computes from one consistent copy of its inputs, taken at
 *     once: a register written by another thread meanwhile is seen either
 *     wholly before or wholly after that write;
 *   - each call writes all its destinations at once or none (-1); a reader
 *     never sees some of one call's results without the others;
 *   - when two calls write one register, the later write wins, and a long
 *     call's write is made when it finishes, not when it starts: a register
 *     may be replaced by a result computed from contents it no longer has;
 *   - a long call checks its destination indices again when it writes: if
 *     ZP_SETOPTION(2, n) on another thread has removed one meanwhile, the
 *     call returns -1 and writes nothing (its error bits, if any, are still
 *     set). ZP_SETOPTION(1, n) and ZP_READPRIMES on another thread do not
 *     change the prime table a call already uses: each call sees one table.
 *   - the global error word is shared: ZP_GETGLOBALERROR returns (and
 *     clears) the bits of every thread's calls since the last read.
 *   - the uniform source is one sequence for the process. Each draw goes
 *     whole to one call (a random byte's two or three draws go together),
 *     so a call whose draws overlap no other drawing call gets consecutive
 *     draws exactly as when it runs alone; calls that draw at the same time
 *     share out the sequence between them in an order that is not
 *     predictable. ZP_GENERATERANDOM, prime and key generation, the
 *     probabilistic tests, the BBS set-up, Diffie-Hellman and the AES pad
 *     and IV draw.
 *   No call can be cancelled. The bytes behind an address from
 *   ZP_GETREGADD or ZP_GETREGASCIIZ1 are read without the lock: a call from
 *   another thread that writes that register invalidates them.
 *
 * Huge integers
 * -------------
 * A huge integer is a register of 32-bit limbs, each little-endian, least
 * significant limb first. Only whole limbs count: 1 to 3 bytes after the last
 * whole limb are ignored, and an operand with no whole limb (empty, or 1 to 3
 * bytes) is zero everywhere. "Trimmed" means no zero limb at the top, zero
 * being one zero limb. Results are trimmed unless an export says otherwise
 * (ZP_ADD, ZP_INCR, ZP_MULBY2, ZP_HEX2HUGE, ZP_BIN2HUGE, the zero of
 * ZP_DEC2HUGE and operands handed back as stored are not), and ZP_ISEQUAL
 * compares bytes: compare values with ZP_ISLESS.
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
 * bytes from psz (zero bytes if psz is null) and adds a terminating zero
 * (a null handle when the storage cannot be had);
 * SysStringByteLen gives the byte count (0 for a null handle); SysFreeString
 * frees a handle (a null handle is ignored). */
ZP_DECL ZP_BSTR SysAllocStringByteLen(const char* psz, uint32_t len);
ZP_DECL uint32_t SysStringByteLen(ZP_BSTR bstr);
ZP_DECL void SysFreeString(ZP_BSTR bstr);
#endif

/* ---- Library state -------------------------------------------------------- */

/* The version as an integer: 103 for version 1.03. ZP_VERSION returns it. */
#define ZP_VERSION_NUMBER 103

/* Returns ZP_VERSION_NUMBER. */
ZP_DECL int32_t ZP_API ZP_VERSION(void);

/* Bits of the global error word, one for each operation that reports into
 * it; several may be set at once. Bits above 0x8000 are never set. */
#define ZP_ERR_DIV_BY_ZERO 0x0001        /* ZP_DIV: zero divisor */
#define ZP_ERR_MODINV 0x0002             /* ZP_MODINV: no inverse */
#define ZP_ERR_RSA_KEY_BITS 0x0004       /* ZP_GENERATERSAKEYS: size not a multiple of 8 */
#define ZP_ERR_SUB_NEGATIVE 0x0008       /* ZP_SUB: first operand below the second */
#define ZP_ERR_ENCRYPT_RSA 0x0010        /* ZP_ENCRYPT_RSA */
#define ZP_ERR_DECRYPT_RSA 0x0020        /* ZP_DECRYPT_RSA */
#define ZP_ERR_ENCRYPT_AES_CBC 0x0040    /* ZP_ENCRYPT_AES_CBC */
#define ZP_ERR_DECRYPT_AES_CBC 0x0080    /* ZP_DECRYPT_AES_CBC */
#define ZP_ERR_ENCRYPT_AES_ECB 0x0100    /* ZP_ENCRYPT_AES_ECB */
#define ZP_ERR_DECRYPT_AES_ECB 0x0200    /* ZP_DECRYPT_AES_ECB */
#define ZP_ERR_ENCRYPT_AES_1BLOCK 0x0400 /* ZP_ENCRYPT_AES_1BLOCK */
#define ZP_ERR_DECRYPT_AES_1BLOCK 0x0800 /* ZP_DECRYPT_AES_1BLOCK */
#define ZP_ERR_BASE64_LENGTH 0x1000      /* ZP_BASE642HUGE: kept characters not a multiple of 4 */
#define ZP_ERR_DH_RANGE 0x2000           /* ZP_DH_STEP1, ZP_DH_STEP2: parameter out of range */
#define ZP_ERR_CONCAT_BYTE 0x4000        /* ZP_REGCONCATBYTE: byte value outside 0..255 */
#define ZP_ERR_ARC4 0x8000               /* ZP_ENCRYPT_ARC4, ZP_DECRYPT_ARC4 */

/* Returns the global error word (ZP_ERR_* bits) and clears it. */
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

/* register r := the bytes of handle *s (a null handle empties it). The
 * byte count is taken from the handle's length prefix as it stands: *s must
 * be a live handle made by SysAllocStringByteLen (or a null handle). */
ZP_DECL int32_t ZP_API ZP_PUTREG(const ZP_BSTR* s, const int32_t* r);

/* register r := the *n bytes at address *p (*n <= 0 empties it and reads
 * nothing). A null address with *n > 0 is refused (-1); any other address is
 * trusted: the host must make *n bytes there readable. The bytes may lie in
 * a register's own storage (an address from ZP_GETREGADD). */
ZP_DECL int32_t ZP_API ZP_PUTREGADD(const intptr_t* p, const int32_t* n, const int32_t* r);

/* register r := text t up to its first zero byte, at most 16,777,216 bytes
 * (null t empties it). A longer text is cut at 16,777,216 bytes without any
 * report; ZP_PUTREGADD takes longer data and zero bytes. t must be readable
 * up to its zero byte or for 16,777,216 bytes. */
ZP_DECL int32_t ZP_API ZP_PUTREGASCIIZ(const char* t, const int32_t* r);

/* A new handle holding a copy of register r, or null when it is empty (also
 * for a bad index or exhausted storage); the host frees it with
 * SysFreeString. */
ZP_DECL ZP_BSTR ZP_API ZP_GETREG(const int32_t* r);

/* *p := address of register r's first byte (for an empty register, of a
 * static zero byte), *n := its length. The address is valid until the next
 * export call, from any thread, that writes that register (as a destination,
 * ZP_SWAPREG, ZP_REGCLEAR, ZP_REGCONCATBYTE, the key cut of the ARC4 exports)
 * or resizes the register file; the bytes are followed by one zero byte.
 * Host must not write through it. */
ZP_DECL int32_t ZP_API ZP_GETREGADD(const int32_t* r, intptr_t* p, int32_t* n);

/* The address of register r's first byte, as ZP_GETREGADD; 0 for a bad
 * index. */
ZP_DECL intptr_t ZP_API ZP_GETREGASCIIZ1(const int32_t* r);

/* Copies register r into buffer t up to and including its first zero byte, or
 * all of it plus a zero byte; at most 16,777,216 bytes before the zero, so a
 * longer register comes out cut, without any report (ZP_GETREGADD and
 * ZP_GETREG give all of it). The buffer must hold min(length, 16,777,216) + 1
 * bytes: the library cannot know its size. */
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

/* register r := register r followed by byte *b. Result 1 and error bit
 * ZP_ERR_CONCAT_BYTE (nothing written) when *b is outside 0..255. */
ZP_DECL int32_t ZP_API ZP_REGCONCATBYTE(const int32_t* r, const int32_t* b);

/* register r := register a followed by register b. */
ZP_DECL int32_t ZP_API ZP_REGCONCATREG(const int32_t* a, const int32_t* b, const int32_t* r);

/* k := *n limited to 0..length(a); register r1 := the first k bytes of a,
 * then register r2 := the rest (same register: it ends with the rest). */
ZP_DECL int32_t ZP_API ZP_REGSPLIT(const int32_t* a, const int32_t* n, const int32_t* r1, const int32_t* r2);

/* register r := register a without leading "0" characters, or "0". */
ZP_DECL int32_t ZP_API ZP_TRIMLZEROES(const int32_t* a, const int32_t* r);

/* register r := register a (L bytes) laid out in two passes; *w = 0 is
 * first taken as 1, and 1 is written back.
 * Groups: when 0 < *w < L, a separator of *s spaces (none when *s <= 0) goes
 * after every *w bytes counted from the first, so also after the last group
 * when L is a multiple of *w. With *w = 4 and *s = 1: "ABCDEFGH" gives
 * "ABCD EFGH " (a trailing space), "ABCDEF" gives "ABCD EF", "ABCD" stays as
 * it is. *w = 1 puts a separator in front of the first byte as well: "ABC"
 * with *s = 1 gives " A B C ". *w < 0 inserts nothing.
 * Lines, only when *g > 0: d = *g * (*s + *w), negative *s and *w included
 * although they inserted no spaces; "\r\n" goes after every d bytes of the
 * first pass's text counted from its first byte, so also at its very end
 * when its length is a multiple of d, and in front when d = 1. No line break
 * when d <= 0 or d >= that length. So *s = 0 breaks after every *g * *w
 * bytes; a negative *s gives lines shorter than the groups ("ABCDEFGH" with
 * 4, -1, 2 gives "ABCDEF\r\nGH"); a negative *w with *s + *w > 0 gives lines
 * without groups ("ABCDEFGH" with -2, 5, 1 gives "ABC\r\nDEF\r\nGH"); with
 * *w = 1 the leading separator counts ("AB" with 1, 1, 1 gives
 * " A\r\n B\r\n ").
 * Result -1 when the result would exceed 256 MiB (268,435,456 bytes):
 * nothing is written, not even the adjusted *w. Huge arguments that insert
 * nothing are no error. */
ZP_DECL int32_t ZP_API ZP_BREAKSTRING(const int32_t* a, int32_t* w, const int32_t* s, const int32_t* g,
                                      const int32_t* r);

/* ---- Arithmetic ------------------------------------------------------------ */

/* register r := a + b, not trimmed: the longer operand's limb count (its
 * high zero limbs stay), plus a limb holding 1 when the sum carries out of
 * the top. Two operands without a whole limb give the one-limb 0. So a sum
 * may end in zero limbs and differ byte for byte from the same value
 * computed otherwise; ZP_SUB of an empty register trims it. */
ZP_DECL int32_t ZP_API ZP_ADD(const int32_t* a, const int32_t* b, const int32_t* r);

/* register r := |a - b|, trimmed. Result 1 and ZP_ERR_SUB_NEGATIVE when a < b. */
ZP_DECL int32_t ZP_API ZP_SUB(const int32_t* a, const int32_t* b, const int32_t* r);

/* register r := a + 1, not trimmed, as ZP_ADD: the one-limb 0xFFFFFFFF
 * gives 8 bytes, and a 1 stored in 8 bytes gives a 2 in 8 bytes. */
ZP_DECL int32_t ZP_API ZP_INCR(const int32_t* a, const int32_t* r);

/* register r := a - 1, trimmed; zero of n limbs wraps to n limbs of
 * 0xFFFFFFFF (no report); a register without a whole limb gives the one-limb
 * 0xFFFFFFFF. */
ZP_DECL int32_t ZP_API ZP_DECR(const int32_t* a, const int32_t* r);

/* 1 when register a is zero (empty, or only zero limbs), else 0. */
ZP_DECL int32_t ZP_API ZP_ISZERO(const int32_t* a);

/* Bit 0 of register a's first byte, whatever its length: the byte 01 is odd
 * (1), 02 even (0), although the arithmetic takes a register of 1 to 3 bytes
 * (no whole limb) for zero. 1 for an empty register (the parity test's value
 * when there is no first byte). */
ZP_DECL int32_t ZP_API ZP_ISODD(const int32_t* a);

/* 1 when registers a and b hold identical bytes, else 0. Bytes, not values:
 * the one-limb 1 and a 1 stored in 8 bytes are not equal, so test equal
 * values with ZP_ISLESS both ways. */
ZP_DECL int32_t ZP_API ZP_ISEQUAL(const int32_t* a, const int32_t* b);

/* 0 when registers a and b hold identical bytes, else 1 (bytes, not values,
 * as ZP_ISEQUAL). */
ZP_DECL int32_t ZP_API ZP_ISNOTEQUAL(const int32_t* a, const int32_t* b);

/* 1 when the value of a is less than the value of b, else 0. */
ZP_DECL int32_t ZP_API ZP_ISLESS(const int32_t* a, const int32_t* b);

/* register r := 2a over a's whole limbs, not trimmed: one limb more when bit
 * 31 of the top whole limb is set (ragged bytes after it are dropped); no
 * whole limb gives the one-limb 0. High zero limbs of a stay, so 2a need
 * not be trimmed. */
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
 * with the remainder when a < b. Result 1 and ZP_ERR_DIV_BY_ZERO (nothing
 * written) when b is zero (empty, no whole limb, or only zero limbs). */
ZP_DECL int32_t ZP_API ZP_DIV(const int32_t* a, const int32_t* b, const int32_t* q, const int32_t* r);

/* register r := a mod b, as ZP_DIV's remainder (a as stored when a < b). A
 * zero b writes nothing and returns 1 (no error bit). */
ZP_DECL int32_t ZP_API ZP_MOD(const int32_t* a, const int32_t* b, const int32_t* r);

/* register r := a ^ e, trimmed; a ^ 0 = 1 (also 0 ^ 0), 0 ^ e = 0, 1 ^ e = 1
 * for any e. A result longer than 2^31 - 1 bytes cannot be held by a
 * register: result -1, nothing written, checked before any work from the
 * result's true size (bounded from above within a few bits: a power within
 * those bits of the limit is refused too). */
ZP_DECL int32_t ZP_API ZP_POW(const int32_t* a, const int32_t* e, const int32_t* r);

/* register r := a ^ e mod m, trimmed and below m; a may be at or above m.
 * e = 0 (any zero, an empty register or one without a whole limb included)
 * gives exactly the one-limb 1 whatever m is (m = 1 included); m = 1 with
 * e > 0 gives the one-limb 0. A zero m (also with e = 0) writes nothing
 * and returns 1 (no error bit). */
ZP_DECL int32_t ZP_API ZP_POWMOD(const int32_t* a, const int32_t* e, const int32_t* m, const int32_t* r);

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
 * one-limb 0, result 1 and ZP_ERR_MODINV. Inputs at the edge, by the same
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
 * zero bytes); every other result is trimmed. Signs, decimal points,
 * exponents and digit separators are dropped like any non-digit ("-1.5e3"
 * gives 153, "1,000" gives 1000): a host that must refuse such text checks
 * it first. */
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
 * characters gives nothing. Result 1 and ZP_ERR_BASE64_LENGTH when the number of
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

/* Truth values 1 or 0; registers are only read and no error bit is set. An
 * operand without a whole limb (empty, or 1 to 3 bytes) is zero for every
 * test. The probabilistic tests draw their bases from the library's uniform
 * source (one draw a round), so they advance it. The bases come from a small
 * range and a predictable source: they serve for random candidates, but a
 * composite built to fool them can pass, so do not trust them on numbers an
 * adversary chose (a peer's Diffie-Hellman modulus, say). */

/* Trial division of a by every prime-table entry below it (no square-root
 * cut-off); the first entry at or above a gives 1 when it equals a byte for
 * byte, else 0. So 0 and 1 give 0, 2 gives 1, and a small prime stored with
 * high zero limbs (7 in 8 bytes) gives 0. Above the last entry 1 only means
 * that no entry divides a. A table of fewer than 2 entries is first
 * reloaded with 1500. */
ZP_DECL int32_t ZP_API ZP_ISPRIME_DIV(const int32_t* a);

/* Trial division by 3, 5, 7, ...: 0 for every even a (0 and 2 included), 1
 * for a = 1 and the odd primes, 0 for odd composites. Exact; for a below
 * 2^64 the answer is found by a deterministic strong-pseudoprime test with
 * the same result, above 2^64 a prime needs about sqrt(a) / 2 divisions,
 * which do not finish in practice. */
ZP_DECL int32_t ZP_API ZP_ISPRIME_SLOW(const int32_t* a);

/* Fermat test: 0 for even a; otherwise *rounds bases (none when *rounds
 * <= 0), each drawn from 2 .. 2000 (2 .. a - 1 when a < 2000), and 0 as soon
 * as base^a mod a differs from the base. Carmichael numbers (561) pass. For
 * a = 1 the bases come from 0 .. 2 and only base 0 passes. */
ZP_DECL int32_t ZP_API ZP_ISPRIME_F(const int32_t* rounds, const int32_t* a);

/* Rabin-Miller test with *rounds - 1 rounds (none when *rounds <= 1, so
 * every a >= 2 then gives 1, even ones included). Each base is drawn from
 * 2 .. 8000 (when a < 8000: between a - 1 and 2, so a = 2 draws 1 or 2); a
 * base that is not prime to a gives 0. Even a gets no special case: a round
 * passes when base^(a-1) mod a is 1 or a - 1. a = 0 and a = 1 give 0. Every
 * odd prime gives 1. */
ZP_DECL int32_t ZP_API ZP_ISPRIME_RB(const int32_t* rounds, const int32_t* a);

/* Rabin-Miller variant: max(1, *rounds) rounds with bases as ZP_ISPRIME_RB,
 * no gcd check of the base. a = 0 and a = 1 give 0; 3 gives 1; every odd
 * prime gives 1. */
ZP_DECL int32_t ZP_API ZP_ISPRIME_RB_TEST(const int32_t* rounds, const int32_t* a);

/* 1 when ZP_GCD(a, b) is byte for byte the one-limb 1: (0, 1) and (1, 1)
 * give 1, (0, 5) gives 0, (a, a) gives 1 only for the one-limb 1; a 1 stored
 * with high zero limbs that the gcd hands back as stored counts as not 1. */
ZP_DECL int32_t ZP_API ZP_ISRELPRIME(const int32_t* a, const int32_t* b);

/* ---- Random numbers, bit generators and prime generation ------------------- */

/* Key material mixes in the system's cryptographic generator. Every random
 * byte is the output of the library's 33-bit shift register mixed with two
 * draws of the uniform source (the register is seeded from it), XORed with a
 * byte of the operating system's cryptographic generator (getrandom,
 * BCryptGenRandom); without that byte every key would follow from the time
 * of day the library started. When the system generator fails, the export
 * returns -1 and writes nothing. These exports set no error bit. The
 * uniform source on its own (the primality bases, the AES pad filler) is a
 * statistical generator seeded from the time of day, not a cryptographic
 * one. */

/* register r := a random number below 2^bits, top bit not forced: ceil(bits
 * / 32) limbs of random bytes with the bits from *bits up cleared, then a
 * zero top limb removed once (so 12 bits give 4 bytes, or an empty register
 * when all 12 bits are 0; 64 bits give 8 bytes, or 4 when the upper limb is
 * 0). *bits <= 0 gives an empty register. */
ZP_DECL int32_t ZP_API ZP_GENERATERANDOM(const int32_t* bits, const int32_t* r);

/* register r := a probable prime of *bits bits: a random odd start of
 * exactly *bits bits, then start + 2, + 4, ... until a candidate passes
 * ZP_ISPRIME_DIV and then ZP_ISPRIME_RB with *rounds (so *rounds <= 1 leaves
 * trial division by the table as the only test). The result is odd and its
 * limb count is that of the start, plus one limb when the search carries
 * past it. Small sizes can pass 2^bits: 1 bit gives 3, 2 bits give 5.
 * *bits below 1 counts as 1. After 5 hours of search (by the time of day;
 * across midnight the search goes on) the current candidate is returned
 * untested. */
ZP_DECL int32_t ZP_API ZP_GENERATEPRIME(const int32_t* bits, const int32_t* rounds, const int32_t* r);

/* register n := a Blum modulus p * q, p and q = 4k + 3 from random values of
 * *bits / 2 - 2 bits stepped by 4 until ZP_ISPRIME_RB (*rounds) accepts them
 * (no trial division; nothing makes p and q differ); register seed := a
 * random value of *bits / 2 bits prime to n (ZP_ISRELPRIME), written after
 * n. *bits below 4 counts as 4 (n = 9). When n and seed are one register it
 * ends up holding the seed. */
ZP_DECL int32_t ZP_API ZP_INITBBS(const int32_t* bits, const int32_t* rounds, const int32_t* n,
                                  const int32_t* seed);

/* Blum-Blum-Shub bits. register out := *bytes rounded up to whole limbs of
 * output (*bytes <= 0: empty), every bit generated; register state := the
 * last value of x, written after out (so out = state leaves the state). The
 * seed is squared once (x := seed^2 mod n) before the first bit; then each
 * step is x := x^2 mod n. *mode 0: one bit a step, the parity of x. Any
 * other mode: the floor(log2(bit length of x)) lowest bits of x a step (9
 * for x of 512 to 1023 bits), at least one bit (x = 0 or 1 would give
 * none), and one step even when no bit is wanted. Bit i of the output is bit
 * i % 8 of byte i / 8. To continue a sequence, pass the state as the next
 * seed. Seed and modulus are read before anything is written.
 * An empty seed or modulus register: a message box (caption "ZELPH") says
 * "z_GenerateBBSRandomBits: Seed and modulus where not initialized! Bailing
 * out...", result 0, nothing written; other threads' calls go on while it
 * is shown (no lock is held). A modulus of value zero: result 1,
 * nothing written. An output longer than 2^31 - 1 bytes: result -1. */
ZP_DECL int32_t ZP_API ZP_GENERATEBBSRANDOMBITS(const int32_t* bytes, const int32_t* mode,
                                                const int32_t* seed, const int32_t* n, const int32_t* out,
                                                const int32_t* state);

/* RSA-iteration bits. register out := *bytes rounded up to whole limbs,
 * bits 0 .. 8 * *bytes - 1 generated (the rounding bytes stay zero); x
 * starts at the seed as stored, each step x := x^e mod n gives one bit, the
 * parity of x; register state := the last x (the seed as stored when
 * *bytes <= 0), written after out. e and n are the values they have when
 * the call starts, also when out names one of them. A modulus of value
 * zero: result 1, nothing written. An output longer than 2^31 - 1 bytes:
 * result -1. */
ZP_DECL int32_t ZP_API ZP_GENERATERSARANDOMBITS(const int32_t* bytes, const int32_t* seed, const int32_t* e,
                                                const int32_t* n, const int32_t* out, const int32_t* state);

/* ---- RSA ------------------------------------------------------------------- */

/* Textbook RSA on huge integers: no padding scheme, so encryption is
 * deterministic (equal messages give equal ciphertexts) and malleable (the
 * product of two ciphertexts decrypts to the product of the messages); it
 * is kept for compatibility, and a host that needs secrecy pads first. The
 * modular powers do not run in constant time: their timing depends on the
 * exponent, the private one included. */

/* Keys of *bits bits into registers n, e and d (written in that order, so
 * of registers named twice the later one keeps its value): p and q from
 * ZP_GENERATEPRIME (*bits / 2, *rounds), q drawn again while it equals p;
 * n = pq; e a random value below 2^24 prime to (p - 1)(q - 1) and not 1 (so
 * odd and at least 3); d = e^-1 mod (p - 1)(q - 1). p and q are not kept.
 * A *bits that is not a positive multiple of 8 is rounded down to one (the
 * smallest being 8: 5, 0 and negative sizes become 8), written back into
 * *bits, error bit 0x4 and result 1; otherwise result 0. n has *bits or
 * *bits - 1 bits (small sizes can exceed *bits). *rounds <= 1 leaves trial
 * division by the prime table as the only test of p and q, so for sizes
 * above the table either may be composite and the keys unusable. */
ZP_DECL int32_t ZP_API ZP_GENERATERSAKEYS(int32_t* bits, const int32_t* rounds, const int32_t* e,
                                          const int32_t* d, const int32_t* n);

/* register c := m^e mod n. Result 1 and error bit 0x10 when the length of m
 * is not a multiple of 4; result 2 and bit 0x10 when m is not below n (a
 * message equal to n would come back as 0, and a zero n refuses every
 * message); nothing is written then. c may be any register, an input
 * included. */
ZP_DECL int32_t ZP_API ZP_ENCRYPT_RSA(const int32_t* m, const int32_t* e, const int32_t* n, const int32_t* c);

/* register m := c^d mod n, with the checks of ZP_ENCRYPT_RSA on c and error
 * bit 0x20. */
ZP_DECL int32_t ZP_API ZP_DECRYPT_RSA(const int32_t* c, const int32_t* d, const int32_t* n, const int32_t* m);

/* ---- Diffie-Hellman -------------------------------------------------------- */

/* Finite-field key agreement over a safe prime. The steps test only the
 * ranges below: that P is a safe prime and g a generator is not checked, so
 * parameters received from a peer are the host's to verify. */

/* registers p and g := a probable safe prime P = 2q + 1 below 2^bits and the
 * smallest g >= 2 with g^2 and g^q both not 1 mod P (a generator of the
 * group). q = 2r + 1 with r random of *bits - 2 bits, fresh for every try;
 * q and P must pass trial division by the primes up to 97 and then 9
 * Rabin-Miller rounds each. P may be shorter than *bits (3 bits give P = 7,
 * g = 3). The prime table is loaded with 25 entries for the search and then
 * with its previous size again. *bits below 3: result 1, nothing written
 * (no q could ever be found). */
ZP_DECL int32_t ZP_API ZP_DH_GENPARAMS(const int32_t* bits, const int32_t* p, const int32_t* g);

/* As ZP_DH_GENPARAMS with q := ZP_GENERATEPRIME(*bits - 1, 10) until
 * 2q + 1 passes 9 Rabin-Miller rounds: P has *bits bits, or one bit more
 * when the prime search steps past 2^(*bits - 1) from a start just below it,
 * which happens at small sizes only (2 bits give P = 7, g = 3; 11 bits can
 * give a 12-bit P). *bits below 2: result 1, nothing written. */
ZP_DECL int32_t ZP_API ZP_DH_GENPARAMS_V1(const int32_t* bits, const int32_t* p, const int32_t* g);

/* register y := g^x mod P, checked in this order (all tests by value, so a
 * zero or one stored in several limbs counts as 0 or 1):
 * - P is 0, 1 or 2: result 1, error bit 0x2000, nothing written;
 * - g is 0 or 1: result 2, bit 0x2000, nothing written;
 * - x is 0 (an empty register included) or not below P - 1: result 3, bit
 *   0x2000, and register x := a fresh private value t, uniform over 1 .. P -
 *   2: random numbers of the bit length of P - 1 (each try takes the random
 *   bytes of whole limbs of P - 1) drawn until one is in range, fewer than
 *   two tries on average. Then y is computed with it (a p or g register that
 *   is the x register then reads t as well). Otherwise result 0 and x is
 *   unchanged. */
ZP_DECL int32_t ZP_API ZP_DH_STEP1(const int32_t* p, const int32_t* g, const int32_t* x, const int32_t* y);

/* register k := y^x mod P, y being the other party's public value. Checked
 * in this order, by value, error bit 0x2000 and nothing written on each:
 * P is 0: result 1; y is 0, 1, P - 1 or not below P: result 2 (1 and P - 1
 * would confine the shared value to 1 and P - 1); x is 0 or not below P -
 * 1: result 3. */
ZP_DECL int32_t ZP_API ZP_DH_STEP2(const int32_t* p, const int32_t* y, const int32_t* x, const int32_t* k);

/* ---- AES ------------------------------------------------------------------- */

/* AES-128/192/256 (FIPS-197): single block, ECB and CBC. The key is a
 * register of exactly 16, 24 or 32 bytes, used as it stands (no derivation).
 * Each export checks, in this order, the key length (result 1) and then the
 * data length (result 2, where stated); a failed check ORs the export's bit
 * into the global error word and changes no register. On success the
 * destination receives the result (0); no input register changes, and any
 * register may be data, key and destination at once. Decrypting with a wrong
 * key, or bytes that no encryption made, is not detected: the result is the
 * deciphered bytes less what their last byte says to remove. Nothing in
 * these modes authenticates the data: altered ciphertext deciphers to
 * altered plaintext without any report.
 *
 * Padding (ECB and CBC encryption): a plaintext of L bytes gets n = 16 -
 * (L mod 16) bytes, 1 to 16: n - 1 filler bytes drawn from the library's
 * uniform source (not secret, not checked on decryption) and then the byte n.
 * Pad removal checks nothing: when the last decrypted byte a is 1 to the
 * decrypted length the last a bytes go (up to 255, more than the pad's 16),
 * otherwise (0, or larger) nothing does; the removed bytes are not
 * inspected and no result code tells a bad pad.
 *
 * Engines: on processors with the AES instructions and SSSE3 (x86, 32- and
 * 64-bit) the library uses them, in constant time. Elsewhere it uses the
 * table-driven cipher, whose table look-ups depend on key and data, so it is
 * NOT constant-time: a program that shares the processor's caches may learn
 * key bits from its timing. Both give the same bytes. The round keys are
 * wiped after every call. */

/* register r := AES(register d) under key k; d must be exactly 16 bytes.
 * Result 1 (bad key length) or 2 (d not 16 bytes), error bit 0x400. */
ZP_DECL int32_t ZP_API ZP_ENCRYPT_AES_1BLOCK(const int32_t* d, const int32_t* k, const int32_t* r);

/* register r := AES^-1(register d) under key k; d must be exactly 16 bytes.
 * Result 1 or 2 as above, error bit 0x800. */
ZP_DECL int32_t ZP_API ZP_DECRYPT_AES_1BLOCK(const int32_t* d, const int32_t* k, const int32_t* r);

/* register r := ECB encryption of register d (any length, also empty),
 * padded: L + n bytes. ECB enciphers equal 16-byte blocks under one key to
 * equal blocks, so the ciphertext shows where the plaintext repeats; it is
 * kept for compatibility. Result 1 (bad key length), error bit 0x100. Every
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
 * its own inverse: both exports do the same. It is a broken cipher (its
 * first keystream bytes are biased, and a key used twice gives the XOR of
 * the two plaintexts), kept for compatibility; its state is wiped after
 * every call. */

/* register r := register d enciphered under key k after the first *n
 * keystream bytes are thrown away (*n <= 0: none; *n is only read). ARC4
 * reads at most 256 key bytes: a longer key register is cut to its first 256
 * bytes in place (the host's key register itself changes), error bit 0x8000,
 * result 2, and the output is the same as under the uncut key. An empty key,
 * or empty data with *n <= 0: register r := empty, result 1 and error bit
 * 0x8000 (this replaces a 2). Empty data with *n > 0 and a key: register r :=
 * empty, result 0. Data that is also the key is read before the cut; with k =
 * r the register ends holding the result. The discard costs a few nanoseconds
 * a byte: the largest *n, 2^31 - 1, takes seconds. */
ZP_DECL int32_t ZP_API ZP_ENCRYPT_ARC4(const int32_t* d, const int32_t* k, const int32_t* r,
                                       const int32_t* n);

/* The same operation as ZP_ENCRYPT_ARC4, with the same results and bit. */
ZP_DECL int32_t ZP_API ZP_DECRYPT_ARC4(const int32_t* d, const int32_t* k, const int32_t* r,
                                       const int32_t* n);

/* ---- Digests --------------------------------------------------------------- */

/* CRC-32, MD5, SHA-1 and SHA-256 of a register's bytes. CRC-32 detects
 * accidents, not attacks; MD5 and SHA-1 are broken (collisions can be made)
 * and kept for compatibility; SHA-256 is the one to use where an adversary
 * chooses the data. */

/* The register's bytes are hashed as a byte string, whatever their length
 * (the empty register included); register a is left as it is, and r may be
 * the same register as a (it then receives the digest of the old contents).
 * The digests set no error bit and return 0. */

/* register r := the 4-byte CRC-32 of register a, most significant byte first
 * (the CRC of zlib and ISO-HDLC: reflected polynomial 0xEDB88320, preset and
 * final complement all ones). "123456789" gives CB F4 39 26; empty gives
 * 00 00 00 00. */
ZP_DECL int32_t ZP_API ZP_HASH_CRC32(const int32_t* a, const int32_t* r);

/* register r := the 16-byte MD5 digest of register a (RFC 1321, the digest's
 * own byte order). */
ZP_DECL int32_t ZP_API ZP_HASH_MD5(const int32_t* a, const int32_t* r);

/* register r := the 20-byte SHA-1 digest of register a (FIPS 180-4, H0..H4
 * big-endian). Complete blocks are hashed where they lie: the memory used
 * does not grow with the message. */
ZP_DECL int32_t ZP_API ZP_HASH_SHA_1(const int32_t* a, const int32_t* r);

/* register r := the 32-byte SHA-256 digest of register a (FIPS 180-4,
 * H0..H7 big-endian). The working storage belongs to the call: two digests
 * in a row are independent. */
ZP_DECL int32_t ZP_API ZP_HASH_SHA_256(const int32_t* a, const int32_t* r);

/* ---- Known-answer self-tests ----------------------------------------------- */

/* Each returns its failure count: 0 on a correct library. */

/* Each runs built-in published vectors through the library's own routines
 * and returns the number of comparisons that did not match. They take no
 * argument, read and write no register, set no error bit and may run any
 * number of times in any order. */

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

/* The seven messages of the RFC 1321 test suite (A.5), each through one
 * update: "a", the empty message, "abc", "message digest", the alphabet,
 * the 62 letters and digits, and "1234567890" eight times: 0..7. */
ZP_DECL int32_t ZP_API ZP_CHECKTESTVECTORS_MD5(void);

/* The FIPS 180 SHA-1 examples "abc", the 56-character two-block message and
 * one million "a": 0..3. */
ZP_DECL int32_t ZP_API ZP_CHECKTESTVECTORS_SHA_1(void);

/* SHA-256 of "abc", the 56-character message, the 112-character message of
 * the FIPS 180 SHA-384/512 examples and one million "a": 0..4. */
ZP_DECL int32_t ZP_API ZP_CHECKTESTVECTORS_SHA_256(void);

#ifdef __cplusplus
}
#endif

#endif /* ZELPH_H */
