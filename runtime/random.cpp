// ISAAC generation and the engine's own seeding, bit for bit; RandomInt.
#include "runtime/random.h"

#include "runtime/convert.h"

namespace {

IsaacState globalState;

struct MixWords {
    uint32_t x[8];
};

// The published ISAAC mix of eight words.
void Mix(MixWords& w) {
    uint32_t* x = w.x;
    x[0] ^= x[1] << 11; x[3] += x[0]; x[1] += x[2];
    x[1] ^= x[2] >> 2;  x[4] += x[1]; x[2] += x[3];
    x[2] ^= x[3] << 8;  x[5] += x[2]; x[3] += x[4];
    x[3] ^= x[4] >> 16; x[6] += x[3]; x[4] += x[5];
    x[4] ^= x[5] << 10; x[7] += x[4]; x[5] += x[6];
    x[5] ^= x[6] >> 4;  x[0] += x[5]; x[6] += x[7];
    x[6] ^= x[7] << 8;  x[1] += x[6]; x[7] += x[0];
    x[7] ^= x[0] >> 9;  x[2] += x[7]; x[0] += x[1];
}

void StoreBlock(IsaacState& state, int block, const MixWords& w) {
    for (int k = 0; k < 8; ++k) state.memory[8 * block + k] = w.x[k];
}

}  // namespace

IsaacState& IsaacGlobalState() { return globalState; }

uint32_t IsaacGeneratePass(IsaacState& state) {
    state.c += 1;
    state.b += state.c;
    uint32_t a = state.a;
    uint32_t b = state.b;
    for (int i = 0; i < 256; ++i) {
        uint32_t x = state.memory[i];
        switch (i & 3) {
            case 0: a ^= a << 13; break;
            case 1: a ^= a >> 6; break;
            case 2: a ^= a << 2; break;
            default: a ^= a >> 16; break;
        }
        a += state.memory[(i + 128) & 255];
        uint32_t y = state.memory[(x >> 2) & 255] + a + b;
        state.memory[i] = y;
        b = state.memory[(y >> 10) & 255] + x;
        state.results[i] = b;
    }
    state.a = a;
    state.b = b;
    return state.results[0];
}

uint32_t IsaacSeedState(IsaacState& state, uint32_t seed) {
    state.a = state.b = state.c = 0;
    MixWords w;
    for (uint32_t& x : w.x) x = 0x9e3779b9u;
    // Unlike the published initialisation, the seed enters every block first.
    for (int g = 0; g < 32; ++g) {
        w.x[0] += seed;
        Mix(w);
        StoreBlock(state, g, w);
    }
    for (int i = 0; i < 4; ++i) Mix(w);
    // The results array still holds what earlier passes left in it.
    for (int g = 0; g < 32; ++g) {
        for (int k = 0; k < 8; ++k) w.x[k] += state.results[8 * g + k];
        Mix(w);
        StoreBlock(state, g, w);
    }
    for (int g = 0; g < 32; ++g) {
        for (int k = 0; k < 8; ++k) w.x[k] += state.memory[8 * g + k];
        Mix(w);
        StoreBlock(state, g, w);
    }
    uint32_t first = IsaacGeneratePass(state);
    state.count = 256;
    return first;
}

uint32_t IsaacGenerate() { return IsaacGeneratePass(globalState); }

uint32_t IsaacSeed(uint32_t seed) { return IsaacSeedState(globalState, seed); }

double RandomInt(double n) {
    if (!(n > 0)) return 0.0;  // also a NaN: no pass runs
    uint32_t r = IsaacGenerate();
    // A range of 2^32 values or more would wrap the divisor to 0: every word fits.
    if (n >= 4294967295.0) return static_cast<double>(r);
    uint32_t divisor = static_cast<uint32_t>(DoubleToInt64(n)) + 1u;
    return static_cast<double>(r % divisor);
}
