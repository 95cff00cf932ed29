// A clock under a test's control: time moves only when the test (or a sleep,
// or each read when a step is set) moves it.
#pragma once

#include "platform/host.h"

namespace host {

class FakeClock : public Clock {
public:
    // Counts are microseconds.
    int64_t Counter() override {
        int64_t now = micros;
        micros += stepPerRead;
        return now;
    }
    int64_t Frequency() override { return frequency; }
    uint32_t TickMs() override { return static_cast<uint32_t>(micros / 1000); }
    void Sleep(uint32_t ms) override {
        sleptMs += ms;
        micros += static_cast<int64_t>(ms) * 1000;
    }
    void AdvanceMs(double ms) { micros += static_cast<int64_t>(ms * 1000.0); }

    int64_t micros = 1000000;
    int64_t stepPerRead = 0;
    int64_t frequency = 1000000;
    uint64_t sleptMs = 0;
};

}  // namespace host
