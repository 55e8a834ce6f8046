// Symmetric ciphers: the AES block cipher (FIPS-197) behind a cipher
// context, the six AES mode routines over byte strings, and ARC4.
//
// The block cipher has two engines that give identical bytes: the 32-bit
// table-driven formulation (four round tables each way, the equivalent inverse
// cipher of FIPS-197 5.3.5 for decryption) and, where the processor has them,
// the AES instructions. The engine is chosen once from CPUID; tests switch it
// with aes_select_engine().
//
// The mode routines take their inputs as views and return a new string, so a
// caller may store the result over any of its inputs. Their own argument
// checks report through a message box (caption "ZELPH"); the exports check
// first, so hosts never see one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/bytes.h"

namespace zelph {

constexpr int32_t BLOCKSIZE_AES = 16;

// One AES operation. The caller fills mode, keyLength, keyAddress and the two
// block addresses; AES_KeyExpansion fills the rest. Round-key words are
// big-endian readings of four key bytes (FIPS-197 column order). The record
// owns no heap memory; the mode routines wipe it when they finish.
struct AES_Context {
    int32_t mode = 0;  // 1 = encrypt, 2 = decrypt (also builds decKeys)
    int32_t rounds = 0;
    int32_t keyLength = 0;
    const char* keyAddress = nullptr;
    const char* inputAddress = nullptr;
    char* outputAddress = nullptr;
    int32_t scheduleWords = 0;  // 4 * (rounds + 1)
    uint32_t encKeys[64] = {};
    uint32_t decKeys[64] = {};  // dk[4r..4r+3] = InvMixColumns(w[4(Nr-r)..]) inside
    const uint8_t* sbox = nullptr;
    const uint8_t* invSbox = nullptr;
    const uint32_t *Te0 = nullptr, *Te1 = nullptr, *Te2 = nullptr, *Te3 = nullptr;
    const uint32_t *Td0 = nullptr, *Td1 = nullptr, *Td2 = nullptr, *Td3 = nullptr;
    const uint32_t* Rcon = nullptr;
};

// Builds the process-wide tables (Te0..Te3, Td0..Td3, S-box, inverse S-box,
// Rcon) from the stored S-box, if they do not exist yet. Like every user of
// process-wide state, the caller holds the export lock, so the tables are
// built once even when hosts call from several threads; read-only after.
void AES_BuildTables();

// True once the tables exist (the first successful key expansion builds them).
bool aes_tables_built();

// -1 on success; 0, changing nothing, when keyLength is not 16, 24 or 32.
int32_t AES_KeyExpansion(AES_Context& ctx);

// One block from inputAddress to outputAddress (which may be equal).
// AES_DecryptBlock needs a context expanded with mode 2.
void AES_EncryptBlock(const AES_Context& ctx);
void AES_DecryptBlock(const AES_Context& ctx);

// ---- Mode routines ----------------------------------------------------------
// ECB and CBC encryption pad: 16 - (length mod 16) bytes, filler drawn from
// the uniform source (0..255, in order) and a last byte holding the count.
// Decryption removes as many bytes as the last byte says when that is 1 to
// the decrypted length. A CBC ciphertext carries its IV as the last 16 bytes.
// Messages are "<routine>: <problem>"; the key message of AES_Decrypt_1Block
// and the IV message of AES_Encrypt_CBC, whose wording is ours, follow the
// others: "...: Passwordlength is not equal to 16, 24 or 32 bytes!" and
// "AES_Encrypt_CBC: IVlength is not equal to 0 or 16 bytes!".

Bytes AES_Encrypt_1Block(BytesView plain, BytesView key);
Bytes AES_Decrypt_1Block(BytesView cipher, BytesView key);
Bytes AES_Encrypt_ECB(BytesView plain, BytesView key);
Bytes AES_Decrypt_ECB(BytesView cipher, BytesView key);
// An empty iv asks for a random one: 16 draws from the uniform source (after
// the pad's) each XORed with a byte of the system generator, which throws
// SystemRandomFailure (before any draw) when it cannot deliver.
Bytes AES_Encrypt_CBC(BytesView plain, BytesView key, BytesView iv);
Bytes AES_Decrypt_CBC(BytesView cipher, BytesView key);

inline bool aes_key_length_ok(size_t n) noexcept { return n == 16 || n == 24 || n == 32; }

// ---- ARC4 -------------------------------------------------------------------

// data enciphered under key (at most its first 256 bytes count); empty when
// data or key is empty.
Bytes z_ARC4(BytesView data, BytesView key);

// z_ARC4 after throwing away the first `discard` keystream bytes (none for
// discard <= 0): what enciphering `discard` bytes in front of data and
// dropping them gives, without building that string.
Bytes arc4_with_discard(BytesView data, BytesView key, int32_t discard);

// ---- Known-answer self-tests (src/hash/selftest_cipher.cpp) -----------------

// Failure counts: 0..24 and 0..10.
int32_t z_CheckTestVectorsAES();
int32_t z_CheckTestVectorsARC4();

// The stored AES vectors, as lowercase hexadecimal text (iv empty for the
// cases without one); `blocks` is how many 16-byte blocks are compared.
struct AesVector {
    enum Mode { kOneBlock, kEcb, kCbc } mode;
    int blocks;
    const char* key;
    const char* plain;
    const char* cipher;
    const char* iv;
};
struct Arc4Vector {
    BytesView key, plain, cipher;
};
size_t aes_vector_count();
const AesVector& aes_vector(size_t i);
size_t arc4_vector_count();
Arc4Vector arc4_vector(size_t i);

// Tests only: until turned off (index -1), the self-tests read byte 0 of one
// field of their vector `index` with its low bit flipped (field 0 key,
// 1 plain, 2 cipher, 3 iv; the AES list when the index is below its count
// and the ARC4 list alike, as both tests look at the same setting).
void selftest_tamper(int index, int field);

// ---- Engines (tests and benchmarks only) ------------------------------------

enum class AesEngine { table, aesni };
bool aes_engine_available(AesEngine e);
AesEngine aes_engine();
// Returns false (and keeps the engine) when the processor lacks it.
bool aes_select_engine(AesEngine e);

}  // namespace zelph
