/*
 * Checks the ISAAC-style generator in three steps. An in-test copy of the standard seeding fills
 * the state, so that IsaacGeneratePass can be compared with a known output vector. The engine's
 * own IsaacSeedState is then checked against sequences taken from fixed seeds. Last, RandomInt is
 * tested on the global state, and a copy of that state predicts its draws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "runtime/random.h"

namespace {

// Mixes eight words in place with shifts, xors and additions; PublishedInit runs it on a working
// array.
void PublishedMix(uint32_t* x) {
    x[0] ^= x[1] << 11; x[3] += x[0]; x[1] += x[2];
    x[1] ^= x[2] >> 2;  x[4] += x[1]; x[2] += x[3];
    x[2] ^= x[3] << 8;  x[5] += x[2]; x[3] += x[4];
    x[3] ^= x[4] >> 16; x[6] += x[3]; x[4] += x[5];
    x[4] ^= x[5] << 10; x[7] += x[4]; x[5] += x[6];
    x[5] ^= x[6] >> 4;  x[0] += x[5]; x[6] += x[7];
    x[6] ^= x[7] << 8;  x[1] += x[6]; x[7] += x[0];
    x[7] ^= x[0] >> 9;  x[2] += x[7]; x[0] += x[1];
}

// The published initialisation over an all-zero results array, so that the
// generation pass can be checked against the published reference output.
void PublishedInit(IsaacState& s) {
    uint32_t x[8];
    for (uint32_t& w : x) w = 0x9e3779b9u;
    // Four mixing rounds scramble the working words before any memory is filled.
    for (int i = 0; i < 4; ++i) PublishedMix(x);
    // Pass 0 folds the results array into the mix and pass 1 folds in the memory just written,
    // eight words at a time over all 256.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < 256; i += 8) {
            const uint32_t* source = pass == 0 ? s.results : s.memory;
            for (int k = 0; k < 8; ++k) x[k] += source[i + k];
            PublishedMix(x);
            for (int k = 0; k < 8; ++k) s.memory[i + k] = x[k];
        }
    // This first pass is discarded, so the pass at the test's own call is the second one, the one
    // the vector describes.
    IsaacGeneratePass(s);
}

TEST(RandomIsaac, GenerationPassMatchesThePublishedReferenceVector) {
    IsaacState s;
    PublishedInit(s);
    // A pass returns the first word of its new results, so it equals expected[0].
    EXPECT_EQ(IsaacGeneratePass(s), 0xf650e4c8u);
    const uint32_t expected[8] = {0xf650e4c8, 0xe448e96d, 0x98db2fb4, 0xf5fad54f,
                                  0x433f1afb, 0xedec154a, 0xd8370487, 0x46ca4f9a};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(s.results[i], expected[i]) << i;
}

TEST(RandomIsaac, EngineSeedingGivesItsKnownSequence) {
    struct Case {
        uint32_t seed;
        uint32_t words[3];
    };
    const Case cases[] = {
        {0, {0xccf4a6a5, 0x52f1b2da, 0x2bdd209e}},
        {12345, {0x02bbc5c4, 0xc79536ee, 0xf1c4793d}},
    };
    for (const Case& c : cases) {
        IsaacState s;
        // Seeding returns the first word of its pass and leaves count at 256, and each later pass
        // continues the fixed sequence.
        EXPECT_EQ(IsaacSeedState(s, c.seed), c.words[0]);
        EXPECT_EQ(s.count, 256u);
        EXPECT_EQ(IsaacGeneratePass(s), c.words[1]);
        EXPECT_EQ(IsaacGeneratePass(s), c.words[2]);
    }
    // Seeding again reads what the earlier passes left in results.
    IsaacState s;
    IsaacSeedState(s, 0);
    // The known sequences therefore hold only for a freshly constructed state.
    EXPECT_NE(IsaacSeedState(s, 0), 0xccf4a6a5u);
}

TEST(RandomInt, DrawsFromZeroToN) {
    IsaacSeed(7);
    // A bound at or below zero, or NaN, gives 0 and must not advance the global state.
    for (double n : {0.0, -3.0, -0.5, double(NAN)}) {
        uint32_t c = IsaacGlobalState().c;
        EXPECT_EQ(RandomInt(n), 0.0) << n;
        EXPECT_EQ(IsaacGlobalState().c, c) << "no pass for " << n;
    }
    // 0.5 truncates to 0, so the divisor n + 1 is 1 and every draw is 0.
    EXPECT_EQ(RandomInt(0.5), 0.0);  // divisor 1

    std::set<double> seen;
    for (int i = 0; i < 500; ++i) {
        double r = RandomInt(6);
        EXPECT_GE(r, 0);
        EXPECT_LE(r, 6);
        seen.insert(r);
    }
    // 500 draws must hit all seven values 0 to 6, so the upper bound is inclusive.
    EXPECT_EQ(seen.size(), 7u);

    // Each draw is one pass, and the result is its first word modulo n + 1.
    IsaacState copy = IsaacGlobalState();
    uint32_t first = IsaacGeneratePass(copy);
    uint32_t second = IsaacGeneratePass(copy);
    EXPECT_EQ(RandomInt(1000), first % 1001);
    // 3e9 + 1 still fits in 32 bits, so the word is taken modulo 3000000001.
    EXPECT_EQ(RandomInt(3e9), second % 3000000001u);

    // Ranges of 2^32 values or more cannot divide by a wrapped zero.
    uint32_t third = IsaacGeneratePass(copy);
    // 4294967295 + 1 would wrap to a zero divisor in 32 bits, so the word comes back unreduced.
    EXPECT_EQ(RandomInt(4294967295.0), third);
    EXPECT_GE(RandomInt(1e300), 0);
    EXPECT_GE(RandomInt(INFINITY), 0);
}

}  // namespace
