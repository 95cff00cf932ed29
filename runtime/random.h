// The engine's random numbers: one ISAAC generator (32-bit words, 256-word
// state) per process, seeded once at start-up, and the BASIC random command.
#pragma once

#include <cstdint>

struct IsaacState {
    uint32_t count = 0;
    uint32_t results[256] = {};
    uint32_t memory[256] = {};
    uint32_t a = 0, b = 0, c = 0;
};

// The process-wide generator.
IsaacState& IsaacGlobalState();

// One full ISAAC generation pass over state; returns results[0].
uint32_t IsaacGeneratePass(IsaacState& state);
// The engine's seeding from one 32-bit word; returns results[0] of its pass.
uint32_t IsaacSeedState(IsaacState& state, uint32_t seed);

// The same, on the process-wide generator.
uint32_t IsaacGenerate();
uint32_t IsaacSeed(uint32_t seed);

// A whole number from 0 to n (0 for n <= 0); each call costs one pass.
double RandomInt(double n);
