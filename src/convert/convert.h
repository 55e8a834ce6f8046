// Number text conversions: huge integers to and from decimal, hexadecimal,
// binary and Base64 text, and the hexadecimal byte-pair reader of the
// known-answer self-tests.
//
// Texts are plain byte strings of ASCII characters. Readers filter, they never
// reject: every character that is not a digit of the base (or not a Base64
// character) is dropped wherever it stands. As in bignum.h, inputs are views
// and every output is written whole into the destination at the end, so the
// destination may be the string an input view looks at.
//
// Representation rules (observable by hosts, so exact):
//   z_Dec2Huge   empty text, exactly "0", or no digit: the one-limb 0;
//                digits that are all zeros otherwise: eight zero bytes (the
//                reader works in two-limb chunks of 15 digits); any other
//                value trimmed
//   z_Huge2Dec   no leading zeros; "0" for zero of any length, empty included
//   z_Hex2Huge,  every limb kept, high zero limbs included: ceil(digits / 8)
//   z_Bin2Huge   (resp. / 32) limbs; no digit at all gives an empty string
//   z_Huge2Hex,  every whole limb, most significant first, 8 (resp. 32)
//   z_Huge2Bin   digits each; 1 to 3 bytes after the last whole limb unread
#pragma once

#include <cstddef>

#include "bignum/limbs.h"
#include "frame/bytes.h"

namespace zelph {

void z_Dec2Huge(BytesView s, Bytes& r);
void z_Huge2Dec(BytesView n, Bytes& t);

// Hexadecimal digits are written uppercase and read in either case.
void z_Huge2Hex(BytesView n, Bytes& t);
void z_Hex2Huge(BytesView s, Bytes& r);
void z_Huge2Bin(BytesView n, Bytes& t);
void z_Bin2Huge(BytesView s, Bytes& r);

// The standard alphabet with "=" padding and no line breaks, over the bytes
// of src in storage order; the empty string gives the empty text.
void z_Huge2Base64(BytesView src, Bytes& t);

// Decodes Base64 text. The text ends at a zero byte or at the end of the
// view; other characters outside the alphabet and "=" are skipped. Kept
// characters form groups of four values d0..d3 ("=" is the value 255 wherever
// it stands); a complete group gives the three bytes (d0 << 2) | (d1 >> 4),
// (d1 << 4) | (d2 >> 2), (d2 << 6) | d3, each cut to 8 bits. A group whose d2
// is "=" gives only its first byte, one whose d3 is "=" its first two, and
// either ends the decoding. A final group of 1 to 3 characters gives nothing.
// Returns the number of characters read: up to and including the group that
// ended the decoding, else up to the end of the text.
size_t z_Base642Huge(BytesView p, Bytes& r);

// What ZP_BASE642HUGE does with a whole register: r := the bytes decoded from
// the characters of s that the decoder keeps, read as z_Base642Huge reads
// them, except that a zero byte is one more dropped character and does not
// end the text. Returns false when the count of kept characters (letters,
// digits, "+", "/", "=") is not a multiple of 4; r is written either way.
bool base64_decode_kept(BytesView s, Bytes& r);

// The bytes of a text of hexadecimal pairs (either case): characters 1-2 give
// the first byte, 3-4 the second and so on; a last lone digit gives a byte of
// its own value. A pair is read as a hexadecimal number up to its first
// character that is not a hexadecimal digit ("1G" is 0x01, "G1" is 0x00).
Bytes z_HexToBytes(BytesView s);

// Test seams of the decimal conversions' inner steps (decimal.cpp).
// r := a * b (an + bn limbs, apart from both) as the reader multiplies: by
// shape the transform or limbs::mul.
void decimal_product(limbs::limb_t* r, const limbs::limb_t* a, size_t an, const limbs::limb_t* b, size_t bn);
// q (an - f + 1 limbs) := a div F, r (f limbs) := a mod F for the shared
// power F = 5^(k 2^level) (f limbs; k the digits of a block), an >= f, as
// the writer divides by the power's reciprocal whatever the shape; with
// `spoiled` non-zero on a reciprocal made useless (all ones above zero,
// zero below), which the long division has to make up for where the
// remainders are not wrap-around products (F below
// kDecimalDivWrapMinLimbs limbs).
void decimal_divide_by_power(limbs::limb_t* q, limbs::limb_t* r, const limbs::limb_t* a, size_t an,
                             size_t level, int spoiled);

}  // namespace zelph
