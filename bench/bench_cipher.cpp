// AES and ARC4 through the exports (lock, register reads, pad, IV and the
// result moved into its register included) against OpenSSL's EVP interface
// and, where it is installed, Crypto++. Arguments are message bytes; every
// row reports bytes per second of plaintext.
//
// Groups: ecb_enc / cbc_enc / cbc_dec with the key bits (128, 256), the
// AES-NI engine where the processor has it; the same with a "table_" prefix
// for the table-driven engine, whose OpenSSL rows mean its portable code only
// when the program runs with OPENSSL_ia32cap="~0x200020000000000" (no AES-NI,
// no SSSE3; see README.md); arc4.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rc4.h>

#include <string>

#include "bench_util.h"
#include "cipher/cipher.h"
#include "zelph.h"

#ifdef ZELPH_BENCH_CRYPTOPP
// Has to precede the Crypto++ headers: arc4.h offers the cipher as CryptoPP::Weak::ARC4, the name
// used below, only when this is set.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/aes.h>
#include <cryptopp/arc4.h>
#include <cryptopp/modes.h>
#endif

namespace {

using namespace zelph;
using namespace zelph::bench;

// A new enumerator needs a case in zelph_aes and cryptopp_aes, and a look at evp_cipher, which
// takes everything except ecb_enc for CBC.
enum class Op { ecb_enc, cbc_enc, cbc_dec };

// Register numbers. They are named constants with an address because the exports take pointers to
// register numbers, not the numbers themselves.
constexpr int32_t kData = 0, kKey = 1, kIv = 2, kOut = 3;

// Selects the engine for one benchmark and restores the default after it.
class EngineScope {
public:
    // The member initializer runs before the body, so saved_ holds the engine that was active
    // before the switch. A failed selection is reported through ok, and the caller must test it
    // before timing anything.
    explicit EngineScope(AesEngine e) : saved_(aes_engine()) { ok = aes_select_engine(e); }
    // Runs on the early return in zelph_aes too, so a benchmark that is skipped or finished does
    // not leave its engine selected for the next one.
    ~EngineScope() { aes_select_engine(saved_); }
    bool ok;

private:
    AesEngine saved_;
};

// Times one export call per iteration with the registers loaded beforehand. The scope object comes
// first, so that the ciphertext prepared for cbc_dec is also made with the engine under test.
void zelph_aes(benchmark::State& st, Op op, size_t key_bytes, AesEngine engine) {
    EngineScope scope(engine);
    if (!scope.ok) {
        st.SkipWithError("engine not available");
        return;
    }
    const size_t n = static_cast<size_t>(st.range(0));
    // Lengths and second arguments are the same as in openssl_aes; change them together, or the
    // rows of a group no longer work on like inputs.
    put(kKey, random_fill(key_bytes, 1));
    put(kIv, random_fill(16, 2));
    put(kData, random_fill(n, 3));
    if (op == Op::cbc_dec) {
        // Decryption input: the ciphertext of n - 1 bytes, so the output is n
        // bytes after the pad block comes off.
        put(kData, random_fill(n - 1, 3));
        // Encrypts in place: kData is both source and destination, so the loop below finds
        // ciphertext in the register that holds plaintext for the other modes. With n = 64, 63
        // bytes and one pad byte fill four blocks.
        ZP_ENCRYPT_AES_CBC(&kData, &kKey, &kIv, &kData);
    }
    // The input registers are not written in the loop, since results go to kOut, so each iteration
    // does the same work. The switch is on a value fixed for the whole run.
    for (auto _ : st) {
        switch (op) {
            case Op::ecb_enc:
                benchmark::DoNotOptimize(ZP_ENCRYPT_AES_ECB(&kData, &kKey, &kOut));
                break;
            case Op::cbc_enc:
                benchmark::DoNotOptimize(ZP_ENCRYPT_AES_CBC(&kData, &kKey, &kIv, &kOut));
                break;
            case Op::cbc_dec:
                benchmark::DoNotOptimize(ZP_DECRYPT_AES_CBC(&kData, &kKey, &kOut));
                break;
        }
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * n));
}

// The cipher object does not fix a direction, so cbc_enc and cbc_dec share one; the last argument
// of EVP_CipherInit_ex chooses. A key length other than 16 is taken as 256 bits.
const EVP_CIPHER* evp_cipher(Op op, size_t key_bytes) {
    if (op == Op::ecb_enc) return key_bytes == 16 ? EVP_aes_128_ecb() : EVP_aes_256_ecb();
    return key_bytes == 16 ? EVP_aes_128_cbc() : EVP_aes_256_cbc();
}

// One-shot EVP calls with PKCS#7 padding (the same amount of work as the
// library's pad): init with the key, update, final.
void openssl_aes(benchmark::State& st, Op op, size_t key_bytes) {
    const size_t n = static_cast<size_t>(st.range(0));
    // Both strings must outlive the loop, because k and v point into them.
    const std::string key = random_fill(key_bytes, 1), iv = random_fill(16, 2);
    std::string in = random_fill(n, 3);
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    const auto* v = reinterpret_cast<const unsigned char*>(iv.data());
    const bool enc = op != Op::cbc_dec;
    if (!enc) {
        // A valid padded ciphertext of n - 1 bytes: n bytes in all.
        EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
        // The 16 spare bytes are room for the block that padding can add.
        std::string out(n + 16, '\0');
        int a = 0, b = 0;
        EVP_EncryptInit_ex(c, evp_cipher(op, key_bytes), nullptr, k, v);
        EVP_EncryptUpdate(c, reinterpret_cast<unsigned char*>(out.data()), &a,
                          reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(n - 1));
        // Final writes the padded last block behind what Update produced. For n = 64, Update gets
        // 63 bytes and writes 48, Final writes 16, and a + b gives 64 bytes of ciphertext.
        EVP_EncryptFinal_ex(c, reinterpret_cast<unsigned char*>(out.data()) + a, &b);
        EVP_CIPHER_CTX_free(c);
        in = out.substr(0, static_cast<size_t>(a + b));
    }
    // Encrypting 64 bytes yields 80, because PKCS#7 adds a full block to a message that is already
    // whole. The 32 extra bytes cover that with a block to spare.
    std::string out(in.size() + 32, '\0');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    for (auto _ : st) {
        int a = 0, b = 0;
        auto* o = reinterpret_cast<unsigned char*>(out.data());
        // The context is allocated once, but the key is set again in every iteration, so key
        // expansion is part of the measured time, and each message starts from the same IV.
        EVP_CipherInit_ex(ctx, evp_cipher(op, key_bytes), nullptr, k, v, enc ? 1 : 0);
        EVP_CipherUpdate(ctx, o, &a, reinterpret_cast<const unsigned char*>(in.data()),
                         static_cast<int>(in.size()));
        // When decrypting, Update holds back the last block until Final has checked and removed
        // the pad: for 64 bytes of ciphertext a is 48 and b is 15.
        EVP_CipherFinal_ex(ctx, o + a, &b);
        benchmark::DoNotOptimize(b);
        benchmark::ClobberMemory();
    }
    EVP_CIPHER_CTX_free(ctx);
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * n));
}

#ifdef ZELPH_BENCH_CRYPTOPP
void cryptopp_aes(benchmark::State& st, Op op, size_t key_bytes) {
    const size_t n = static_cast<size_t>(st.range(0));
    const std::string key = random_fill(key_bytes, 1), iv = random_fill(16, 2);
    // Rounds up to the next multiple of 16 and adds a whole block if n is one already: 64 becomes
    // 80, the size a PKCS#7 pad would give. No pad is checked here, so random bytes serve as
    // ciphertext for cbc_dec as well.
    const std::string in = random_fill(n + 16 - n % 16, 3);  // whole blocks; the pad is the caller's
    std::string out(in.size(), '\0');
    const auto* k = reinterpret_cast<const CryptoPP::byte*>(key.data());
    const auto* v = reinterpret_cast<const CryptoPP::byte*>(iv.data());
    const auto* i = reinterpret_cast<const CryptoPP::byte*>(in.data());
    auto* o = reinterpret_cast<CryptoPP::byte*>(out.data());
    for (auto _ : st) {
        switch (op) {
            case Op::ecb_enc: {
                // Built inside the loop on purpose of the comparison: the constructor expands the
                // key, which the EVP rows also do once per message.
                CryptoPP::ECB_Mode<CryptoPP::AES>::Encryption e(k, key_bytes);
                e.ProcessData(o, i, in.size());
                break;
            }
            case Op::cbc_enc: {
                CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption e(k, key_bytes, v);
                e.ProcessData(o, i, in.size());
                break;
            }
            case Op::cbc_dec: {
                CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption e(k, key_bytes, v);
                e.ProcessData(o, i, in.size());
                break;
            }
        }
        // Makes the compiler treat the bytes written to out as used, so the work cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * n));
}
#endif

void BM_Arc4Export(benchmark::State& st) {
    const size_t n = static_cast<size_t>(st.range(0));
    put(kKey, random_fill(16, 1));
    put(kData, random_fill(n, 3));
    // Zero matches the two other ARC4 rows, which use the keystream from its first byte.
    const int32_t discard = 0;
    for (auto _ : st) benchmark::DoNotOptimize(ZP_ENCRYPT_ARC4(&kData, &kKey, &kOut, &discard));
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * n));
}

void BM_Arc4OpenSsl(benchmark::State& st) {
    const size_t n = static_cast<size_t>(st.range(0));
    const std::string key = random_fill(16, 1), in = random_fill(n, 3);
    std::string out(n, '\0');
    for (auto _ : st) {
        // RC4 advances the key state as it runs, so a fresh one is set up per message. That setup
        // walks a 256-entry table, which weighs heavily on the 64-byte row and hardly at all on
        // the 1 MiB row.
        RC4_KEY k;
        RC4_set_key(&k, 16, reinterpret_cast<const unsigned char*>(key.data()));
        RC4(&k, n, reinterpret_cast<const unsigned char*>(in.data()),
            reinterpret_cast<unsigned char*>(out.data()));
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * n));
}

#ifdef ZELPH_BENCH_CRYPTOPP
void BM_Arc4CryptoPP(benchmark::State& st) {
    const size_t n = static_cast<size_t>(st.range(0));
    const std::string key = random_fill(16, 1), in = random_fill(n, 3);
    std::string out(n, '\0');
    for (auto _ : st) {
        // A new object per iteration, for the same reason as the fresh RC4_KEY above: key setup is
        // counted and every message starts at the same keystream position.
        CryptoPP::Weak::ARC4 c(reinterpret_cast<const CryptoPP::byte*>(key.data()), 16);
        c.ProcessData(reinterpret_cast<CryptoPP::byte*>(out.data()),
                      reinterpret_cast<const CryptoPP::byte*>(in.data()), n);
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * n));
}
#endif

// The short message shows the fixed cost per call, the 1 MiB one the bulk rate.
void sizes(benchmark::internal::Benchmark* b) { b->Arg(64)->Arg(1 << 20); }

// Registers the AES rows from the constructor of a namespace-scope object, hence during static
// initialization, as the BENCHMARK macros do. Three modes, two key sizes and two engines make 12
// groups.
struct Registrar {
    Registrar() {
        const struct {
            const char* name;
            Op op;
        } ops[] = {{"ecb_enc", Op::ecb_enc}, {"cbc_enc", Op::cbc_enc}, {"cbc_dec", Op::cbc_dec}};
        for (const auto& o : ops)
            for (const size_t kb : {16u, 32u}) {
                const std::string bits = std::to_string(8 * kb);
                for (const bool table : {false, true}) {
                    // For example cbc_dec with kb = 32 and table set gives "table_cbc_dec256".
                    const std::string group = (table ? "table_" : "") + std::string(o.name) + bits;
                    const AesEngine e = table ? AesEngine::table : AesEngine::aesni;
                    const Op op = o.op;
                    // Captures by value because the lambda runs long after this constructor and
                    // its loop variables are gone.
                    benchmark::RegisterBenchmark((group + "/ZP").c_str(), [=](benchmark::State& st) {
                        zelph_aes(st, op, kb, e);
                    })->Apply(sizes);
                    benchmark::RegisterBenchmark((group + "/openssl").c_str(), [=](benchmark::State& st) {
                        openssl_aes(st, op, kb);
                    })->Apply(sizes);
#ifdef ZELPH_BENCH_CRYPTOPP
                    // Crypto++ is not subject to the engine choice, so it appears once, in the
                    // group without the prefix.
                    if (!table)
                        benchmark::RegisterBenchmark((group + "/cryptopp").c_str(),
                                                     [=](benchmark::State& st) { cryptopp_aes(st, op, kb); })
                            ->Apply(sizes);
#endif
                }
            }
    }
} registrar;

}  // namespace

BENCHMARK(BM_Arc4Export)->Name("arc4/ZP")->Apply(sizes);
BENCHMARK(BM_Arc4OpenSsl)->Name("arc4/openssl")->Apply(sizes);
#ifdef ZELPH_BENCH_CRYPTOPP
BENCHMARK(BM_Arc4CryptoPP)->Name("arc4/cryptopp")->Apply(sizes);
#endif
