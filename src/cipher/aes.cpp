// The AES block cipher (FIPS-197): the round tables, key expansion, the
// table-driven engine and the choice of engine.
//
// The table-driven engine is the 32-bit formulation: a round is sixteen
// look-ups in four 1 KiB tables and XORs per block, decryption the equivalent
// inverse cipher of FIPS-197 5.3.5 with its own, InvMixColumns-transformed key
// schedule. Its look-ups depend on key and data, so it is not constant-time.
#include <memory>
#include <mutex>

#include "cipher/aes_engine.h"
#include "cipher/cipher.h"
#include "frame/bytes.h"
#include "frame/cpu.h"
#include "frame/state.h"

namespace zelph {

namespace aes {

const uint8_t kSbox[256] = {
    0x63, 0x7c, 0x77, 0x7b, 0xf2, 0x6b, 0x6f, 0xc5, 0x30, 0x01, 0x67, 0x2b, 0xfe, 0xd7, 0xab, 0x76,  //
    0xca, 0x82, 0xc9, 0x7d, 0xfa, 0x59, 0x47, 0xf0, 0xad, 0xd4, 0xa2, 0xaf, 0x9c, 0xa4, 0x72, 0xc0,  //
    0xb7, 0xfd, 0x93, 0x26, 0x36, 0x3f, 0xf7, 0xcc, 0x34, 0xa5, 0xe5, 0xf1, 0x71, 0xd8, 0x31, 0x15,  //
    0x04, 0xc7, 0x23, 0xc3, 0x18, 0x96, 0x05, 0x9a, 0x07, 0x12, 0x80, 0xe2, 0xeb, 0x27, 0xb2, 0x75,  //
    0x09, 0x83, 0x2c, 0x1a, 0x1b, 0x6e, 0x5a, 0xa0, 0x52, 0x3b, 0xd6, 0xb3, 0x29, 0xe3, 0x2f, 0x84,  //
    0x53, 0xd1, 0x00, 0xed, 0x20, 0xfc, 0xb1, 0x5b, 0x6a, 0xcb, 0xbe, 0x39, 0x4a, 0x4c, 0x58, 0xcf,  //
    0xd0, 0xef, 0xaa, 0xfb, 0x43, 0x4d, 0x33, 0x85, 0x45, 0xf9, 0x02, 0x7f, 0x50, 0x3c, 0x9f, 0xa8,  //
    0x51, 0xa3, 0x40, 0x8f, 0x92, 0x9d, 0x38, 0xf5, 0xbc, 0xb6, 0xda, 0x21, 0x10, 0xff, 0xf3, 0xd2,  //
    0xcd, 0x0c, 0x13, 0xec, 0x5f, 0x97, 0x44, 0x17, 0xc4, 0xa7, 0x7e, 0x3d, 0x64, 0x5d, 0x19, 0x73,  //
    0x60, 0x81, 0x4f, 0xdc, 0x22, 0x2a, 0x90, 0x88, 0x46, 0xee, 0xb8, 0x14, 0xde, 0x5e, 0x0b, 0xdb,  //
    0xe0, 0x32, 0x3a, 0x0a, 0x49, 0x06, 0x24, 0x5c, 0xc2, 0xd3, 0xac, 0x62, 0x91, 0x95, 0xe4, 0x79,  //
    0xe7, 0xc8, 0x37, 0x6d, 0x8d, 0xd5, 0x4e, 0xa9, 0x6c, 0x56, 0xf4, 0xea, 0x65, 0x7a, 0xae, 0x08,  //
    0xba, 0x78, 0x25, 0x2e, 0x1c, 0xa6, 0xb4, 0xc6, 0xe8, 0xdd, 0x74, 0x1f, 0x4b, 0xbd, 0x8b, 0x8a,  //
    0x70, 0x3e, 0xb5, 0x66, 0x48, 0x03, 0xf6, 0x0e, 0x61, 0x35, 0x57, 0xb9, 0x86, 0xc1, 0x1d, 0x9e,  //
    0xe1, 0xf8, 0x98, 0x11, 0x69, 0xd9, 0x8e, 0x94, 0x9b, 0x1e, 0x87, 0xe9, 0xce, 0x55, 0x28, 0xdf,  //
    0x8c, 0xa1, 0x89, 0x0d, 0xbf, 0xe6, 0x42, 0x68, 0x41, 0x99, 0x2d, 0x0f, 0xb0, 0x54, 0xbb, 0x16,
};

}  // namespace aes

namespace {

// The process-wide tables, one block in this order. Te1..Te3 follow Te0
// directly (and Td1..Td3 follow Td0), which the round code relies on: it
// reaches all four through the address of the first.
struct TableBlock {
    uint32_t Te[4][256];
    uint32_t Td[4][256];
    uint8_t sbox[256];
    uint8_t invSbox[256];
    uint32_t rcon[10];
};
static_assert(sizeof(TableBlock) == 8744);

struct AesTables final : SubsystemState {
    std::unique_ptr<TableBlock> block;  // null until the first successful key expansion
};

// Doubling in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1 (0x11B).
constexpr uint32_t xtime(uint32_t b) { return ((b << 1) ^ ((b & 0x80) ? 0x11B : 0)) & 0xFF; }

constexpr uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// ---- Table-driven engine ----------------------------------------------------

inline uint32_t byte3(uint32_t x) { return x >> 24; }
inline uint32_t byte2(uint32_t x) { return (x >> 16) & 0xFF; }
inline uint32_t byte1(uint32_t x) { return (x >> 8) & 0xFF; }
inline uint32_t byte0(uint32_t x) { return x & 0xFF; }

// One block through all rounds, FIPS-197 5.1 as table look-ups: SubBytes,
// ShiftRows and MixColumns of column j are T0[a] ^ T1[b] ^ T2[c] ^ T3[d] over
// the bytes that the row shift brings into it, the top byte of s_j and the
// next ones of s_(j+A), s_(j+2), s_(j+B) (mod 4). The cipher shifts with
// A = 1, B = 3; the equivalent inverse cipher (FIPS-197 5.3.5) with A = 3,
// B = 1, the Td tables, the inverse S-box and the transformed schedule.
// T is the first of four consecutive tables. The input is read completely
// before the output is written.
template <int A, int B>
inline void crypt_block(const uint32_t* rk, const uint32_t* T, const uint8_t* S, int rounds, const char* in,
                        char* out) {
    uint32_t s[4], t[4];
    for (int j = 0; j < 4; ++j) s[j] = load_be32(in + 4 * j) ^ rk[j];
    for (int r = 1; r < rounds; ++r) {
        rk += 4;
        for (int j = 0; j < 4; ++j)
            t[j] = T[byte3(s[j])] ^ T[256 + byte2(s[(j + A) & 3])] ^ T[512 + byte1(s[(j + 2) & 3])] ^
                   T[768 + byte0(s[(j + B) & 3])] ^ rk[j];
        for (int j = 0; j < 4; ++j) s[j] = t[j];
    }
    rk += 4;
    for (int j = 0; j < 4; ++j) {
        const uint32_t w = uint32_t(S[byte3(s[j])]) << 24 | uint32_t(S[byte2(s[(j + A) & 3])]) << 16 |
                           uint32_t(S[byte1(s[(j + 2) & 3])]) << 8 | uint32_t(S[byte0(s[(j + B) & 3])]);
        store_be32(out + 4 * j, w ^ rk[j]);
    }
}

inline void encrypt_block(const AES_Context& c, const char* in, char* out) {
    crypt_block<1, 3>(c.encKeys, c.Te0, c.sbox, c.rounds, in, out);
}

inline void decrypt_block(const AES_Context& c, const char* in, char* out) {
    crypt_block<3, 1>(c.decKeys, c.Td0, c.invSbox, c.rounds, in, out);
}

uint32_t sub_word(const uint8_t* S, uint32_t t) {
    return uint32_t(S[byte3(t)]) << 24 | uint32_t(S[byte2(t)]) << 16 | uint32_t(S[byte1(t)]) << 8 |
           uint32_t(S[byte0(t)]);
}

// FIPS-197 5.2, then the decryption schedule of 5.3.5: the round keys in
// reverse order, InvMixColumns applied to all but the first and last.
// InvMixColumn(w) is Td0[S[b3]] ^ Td1[S[b2]] ^ Td2[S[b1]] ^ Td3[S[b0]]: the
// Td tables undo the S-box that the look-up through S puts in front.
void table_expand(AES_Context& c) {
    const uint8_t* S = c.sbox;
    aes::expand_encryption_keys(c, [S](uint32_t t) { return sub_word(S, t); });
    const uint32_t* w = c.encKeys;
    if (c.mode != 2) return;
    const int nr = c.rounds;
    uint32_t* dk = c.decKeys;
    const uint32_t* T = c.Td0;
    for (int j = 0; j < 4; ++j) {
        dk[j] = w[4 * nr + j];
        dk[4 * nr + j] = w[j];
    }
    for (int r = 1; r < nr; ++r)
        for (int j = 0; j < 4; ++j) {
            const uint32_t x = w[4 * (nr - r) + j];
            dk[4 * r + j] =
                T[S[byte3(x)]] ^ T[256 + S[byte2(x)]] ^ T[512 + S[byte1(x)]] ^ T[768 + S[byte0(x)]];
        }
}

void table_ecb_encrypt(const AES_Context& c, const char* in, char* out, size_t blocks) {
    for (size_t b = 0; b < blocks; ++b) encrypt_block(c, in + 16 * b, out + 16 * b);
}

void table_ecb_decrypt(const AES_Context& c, const char* in, char* out, size_t blocks) {
    for (size_t b = 0; b < blocks; ++b) decrypt_block(c, in + 16 * b, out + 16 * b);
}

void table_cbc_encrypt(const AES_Context& c, char* chain, const char* in, char* out, size_t blocks) {
    char x[16];
    for (size_t b = 0; b < blocks; ++b) {
        for (int i = 0; i < 16; ++i) x[i] = static_cast<char>(in[16 * b + i] ^ chain[i]);
        encrypt_block(c, x, chain);
        for (int i = 0; i < 16; ++i) out[16 * b + i] = chain[i];
    }
}

void table_cbc_decrypt(const AES_Context& c, const char* iv, const char* in, char* out, size_t blocks) {
    char prev[16], cur[16], x[16];
    for (int i = 0; i < 16; ++i) prev[i] = iv[i];
    for (size_t b = 0; b < blocks; ++b) {
        // The block is kept before the output is written: in and out may be
        // one buffer.
        for (int i = 0; i < 16; ++i) cur[i] = in[16 * b + i];
        decrypt_block(c, cur, x);
        for (int i = 0; i < 16; ++i) {
            out[16 * b + i] = static_cast<char>(x[i] ^ prev[i]);
            prev[i] = cur[i];
        }
    }
}

const aes::Engine* default_engine() {
#if defined(__i386__) || defined(__x86_64__)
    if (cpu_features().aesni && cpu_features().ssse3) return &aes::kAesNiEngine;
#endif
    return &aes::kTableEngine;
}

const aes::Engine*& current_engine() {
    static const aes::Engine* e = default_engine();
    return e;
}

}  // namespace

namespace aes {

const Engine kTableEngine = {table_expand, table_ecb_encrypt, table_ecb_decrypt, table_cbc_encrypt,
                             table_cbc_decrypt};

const Engine& engine() { return *current_engine(); }

}  // namespace aes

bool aes_engine_available(AesEngine e) {
    if (e == AesEngine::table) return true;
#if defined(__i386__) || defined(__x86_64__)
    return cpu_features().aesni && cpu_features().ssse3;
#else
    return false;
#endif
}

AesEngine aes_engine() {
    return current_engine() == &aes::kTableEngine ? AesEngine::table : AesEngine::aesni;
}

bool aes_select_engine(AesEngine e) {
    if (!aes_engine_available(e)) return false;
#if defined(__i386__) || defined(__x86_64__)
    current_engine() = e == AesEngine::aesni ? &aes::kAesNiEngine : &aes::kTableEngine;
#else
    current_engine() = &aes::kTableEngine;
#endif
    return true;
}

namespace {

// The tables are built once per load by whichever thread expands a key
// first; the others wait for it here.
std::mutex& tables_mutex() {
    static std::mutex m;
    return m;
}

}  // namespace

void AES_BuildTables() {
    AesTables& t = subsystem<AesTables>();
    std::lock_guard lock(tables_mutex());
    if (t.block) return;
    auto b = std::make_unique<TableBlock>();
    for (uint32_t x = 0; x < 256; ++x) {
        const uint32_t s = aes::kSbox[x];
        b->sbox[x] = static_cast<uint8_t>(s);
        b->invSbox[s] = static_cast<uint8_t>(x);
        const uint32_t s2 = xtime(s), s3 = s2 ^ s;
        b->Te[0][x] = s2 << 24 | s << 16 | s << 8 | s3;
        const uint32_t x2 = xtime(x), x4 = xtime(x2), x8 = xtime(x4);
        const uint32_t x9 = x8 ^ x, x11 = x8 ^ x2 ^ x, x13 = x8 ^ x4 ^ x, x14 = x8 ^ x4 ^ x2;
        b->Td[0][s] = x14 << 24 | x9 << 16 | x13 << 8 | x11;
    }
    for (int k = 1; k < 4; ++k)
        for (int x = 0; x < 256; ++x) {
            b->Te[k][x] = rotr(b->Te[0][x], 8 * k);
            b->Td[k][x] = rotr(b->Td[0][x], 8 * k);
        }
    uint32_t rc = 1;
    for (int i = 0; i < 10; ++i, rc = xtime(rc)) b->rcon[i] = rc << 24;
    t.block = std::move(b);
}

bool aes_tables_built() {
    AesTables& t = subsystem<AesTables>();
    std::lock_guard lock(tables_mutex());
    return t.block != nullptr;
}

int32_t AES_KeyExpansion(AES_Context& ctx) {
    int32_t nr = 0;
    switch (ctx.keyLength) {
        case 16:
            nr = 10;
            break;
        case 24:
            nr = 12;
            break;
        case 32:
            nr = 14;
            break;
        default:
            return 0;
    }
    ctx.rounds = nr;
    ctx.scheduleWords = 4 * (nr + 1);
    for (auto& w : ctx.encKeys) w = 0;
    for (auto& w : ctx.decKeys) w = 0;
    AES_BuildTables();
    const TableBlock& b = *subsystem<AesTables>().block;  // set once, kept until unload
    ctx.Te0 = b.Te[0], ctx.Te1 = b.Te[1], ctx.Te2 = b.Te[2], ctx.Te3 = b.Te[3];
    ctx.Td0 = b.Td[0], ctx.Td1 = b.Td[1], ctx.Td2 = b.Td[2], ctx.Td3 = b.Td[3];
    ctx.sbox = b.sbox;
    ctx.invSbox = b.invSbox;
    ctx.Rcon = b.rcon;
    aes::engine().expand(ctx);
    return -1;
}

void AES_EncryptBlock(const AES_Context& ctx) {
    aes::engine().ecb_encrypt(ctx, ctx.inputAddress, ctx.outputAddress, 1);
}

void AES_DecryptBlock(const AES_Context& ctx) {
    aes::engine().ecb_decrypt(ctx, ctx.inputAddress, ctx.outputAddress, 1);
}

}  // namespace zelph
