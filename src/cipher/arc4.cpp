// ARC4 (the RC4 stream cipher): key schedule, then one swap and one look-up
// per byte. The state lives in locals and is wiped before return.
#include "cipher/cipher.h"
#include "frame/secure.h"

namespace zelph {

namespace {

// The permutation and the two indices. Entries are held as 32-bit words:
// with byte entries every swap is a pair of partial-register writes, which
// costs about a fifth of the speed.
struct Arc4State {
    uint32_t s[256];
    uint32_t i, j;
};

void arc4_init(Arc4State& st, BytesView key) {
    for (uint32_t x = 0; x < 256; ++x) st.s[x] = x;
    const size_t len = key.size();
    uint32_t j = 0;
    size_t k = 0;
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t si = st.s[i];
        j = (j + si + byte_at(key, k)) & 0xFF;  // K[i] = key[i mod len]
        if (++k == len) k = 0;
        st.s[i] = st.s[j];
        st.s[j] = si;
    }
    st.i = 0;
    st.j = 0;
}

// One step of the generator: the next keystream byte.
inline uint32_t arc4_next(uint32_t* s, uint32_t& i, uint32_t& j) {
    i = (i + 1) & 0xFF;
    const uint32_t si = s[i];
    j = (j + si) & 0xFF;
    const uint32_t sj = s[j];
    s[i] = sj;
    s[j] = si;
    return s[(si + sj) & 0xFF];
}

// out[x] = in[x] XOR the next keystream byte. Eight keystream bytes are
// gathered into two words and XORed into the data a word at a time, which
// keeps the loads and stores of the data off the generator's path.
void arc4_run(Arc4State& st, const char* in, char* out, size_t n) {
    uint32_t i = st.i, j = st.j;
    size_t x = 0;
    for (; x + 8 <= n; x += 8) {
        uint32_t k0 = arc4_next(st.s, i, j);
        k0 |= arc4_next(st.s, i, j) << 8;
        k0 |= arc4_next(st.s, i, j) << 16;
        k0 |= arc4_next(st.s, i, j) << 24;
        uint32_t k1 = arc4_next(st.s, i, j);
        k1 |= arc4_next(st.s, i, j) << 8;
        k1 |= arc4_next(st.s, i, j) << 16;
        k1 |= arc4_next(st.s, i, j) << 24;
        store_le32(out + x, load_le32(in + x) ^ k0);
        store_le32(out + x + 4, load_le32(in + x + 4) ^ k1);
    }
    for (; x < n; ++x) out[x] = static_cast<char>(static_cast<unsigned char>(in[x]) ^ arc4_next(st.s, i, j));
    st.i = i;
    st.j = j;
}

// Throws the next n keystream bytes away.
void arc4_skip(Arc4State& st, size_t n) {
    uint32_t i = st.i, j = st.j;
    for (size_t x = 0; x < n; ++x) arc4_next(st.s, i, j);
    st.i = i;
    st.j = j;
}

}  // namespace

Bytes arc4_with_discard(BytesView data, BytesView key, int32_t discard) {
    if (data.empty() || key.empty()) return {};
    Arc4State st;
    WipeOnExit wipe(st);
    arc4_init(st, key);
    if (discard > 0) arc4_skip(st, static_cast<size_t>(discard));
    Bytes out(data.size(), '\0');
    arc4_run(st, data.data(), out.data(), data.size());
    return out;
}

Bytes z_ARC4(BytesView data, BytesView key) { return arc4_with_discard(data, key, 0); }

}  // namespace zelph
