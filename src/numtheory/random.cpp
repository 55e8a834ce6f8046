// Random bytes and random numbers.
//
// A byte is the low byte of a 33-bit shift register (a 32-bit word W and a
// carry C, seeded from the uniform source) XORed with the second of two
// uniform draws, and finally with a byte of the operating system's
// cryptographic generator: the register and the uniform source alone are
// seeded from the time of day and could be recovered by trying every
// millisecond of a day. The uniform draws are taken exactly as without the
// system bytes, so every other user of the uniform source sees the same
// sequence.
#include "frame/secure.h"
#include "frame/state.h"
#include "frame/sysrandom.h"
#include "numtheory/numtheory.h"

namespace zelph {

namespace {

struct ShiftRegister final : SubsystemState {
    uint32_t w = 0;
    uint32_t c = 0;
    ~ShiftRegister() override {
        secure_wipe_object(w);
        secure_wipe_object(c);
    }
};

}  // namespace

uint8_t z_RandomByte() {
    // The system byte first: when the system fails nothing has advanced.
    const uint8_t system = system_random_byte();
    // The register step and the byte's draws as one: two threads' bytes
    // never share a register state or split each other's draws.
    UniformDraws draws;
    ShiftRegister& reg = subsystem<ShiftRegister>();
    if (reg.w == 0) reg.w = static_cast<uint32_t>(draws.draw(0, 2147483647));
    const uint32_t w = reg.w;
    uint32_t t = (reg.c << 31) | (w >> 1);
    reg.c = w & 1u;
    t ^= w << 12;
    reg.w = t ^ (t >> 20);
    draws.draw(0, 65535);  // r1: only its low 16 bits would reach the byte's upper half
    const auto r2 = static_cast<uint32_t>(draws.draw(0, 65535));
    return static_cast<uint8_t>((reg.w ^ r2) & 0xFFu) ^ system;
}

Bytes random_limbs(int32_t bits) {
    if (bits <= 0) return Bytes();
    const size_t bytes = 4 * ((static_cast<size_t>(bits) + 31) / 32);
    Bytes out(bytes, '\0');
    for (char& b : out) b = static_cast<char>(z_RandomByte());
    // Clear bit `bits` and everything above it.
    const size_t first = static_cast<size_t>(bits) / 8;
    if (first < bytes) {
        out[first] = static_cast<char>(byte_at(out, first) & ((1u << (bits % 8)) - 1u));
        for (size_t i = first + 1; i < bytes; ++i) out[i] = '\0';
    }
    return out;
}

Bytes z_GenerateRandom(int32_t bits) {
    Bytes out = random_limbs(bits);
    if (!out.empty() && load_le32(out.data() + out.size() - 4) == 0) out.resize(out.size() - 4);
    return out;
}

}  // namespace zelph
