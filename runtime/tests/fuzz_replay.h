// What the fuzz tests share to replay their mutations deterministically: a
// small seeded random source, the round count (an environment variable
// raises it for a longer local run) and a time budget for slow builds.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace fuzz_replay {

// xorshift32: the same seed gives the same mutations on every machine.
class Random {
public:
    explicit Random(uint32_t seed) : x_(seed ? seed : 1) {}
    uint32_t Next() {
        x_ ^= x_ << 13;
        x_ ^= x_ >> 17;
        x_ ^= x_ << 5;
        return x_;
    }
    size_t Below(size_t n) { return n ? Next() % n : 0; }

private:
    uint32_t x_;
};

// The rounds to run: the variable's value when it is a positive number.
inline int Rounds(const char* variable, int normal) {
    const char* text = std::getenv(variable);
    return text && std::atoi(text) > 0 ? std::atoi(text) : normal;
}

// Keeps a slow sanitizer run inside its time budget.
class Budget {
public:
    explicit Budget(int seconds) : end_(std::chrono::steady_clock::now() + std::chrono::seconds(seconds)) {}
    bool Left() const { return std::chrono::steady_clock::now() < end_; }

private:
    std::chrono::steady_clock::time_point end_;
};

}  // namespace fuzz_replay
