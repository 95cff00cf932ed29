// The end-to-end harness's clock: microseconds that move only when the
// program reads them (1 µs a read), sleeps, polls input, or waits for a
// frame deadline (then it jumps just past it). So every run is the same.
#pragma once

#include <cstdint>

#include "platform/host.h"

namespace e2e {

class VirtualClock : public host::Clock {
public:
    int64_t Counter() override {
        if (jumpTarget > micros) micros = jumpTarget;
        jumpTarget = 0;
        return micros++;
    }
    int64_t Frequency() override { return 1000000; }
    uint32_t TickMs() override { return static_cast<uint32_t>(micros / 1000); }
    void Sleep(uint32_t ms) override { micros += static_cast<int64_t>(ms) * 1000; }

    // The next read answers at least this count (a paced frame's deadline).
    void JumpOnNextRead(int64_t target) { jumpTarget = target; }
    void Advance(int64_t count) { micros += count; }
    double NowMs() const { return static_cast<double>(micros) / 1000.0; }

    int64_t micros = 1000000000;  // a fixed start: the seed taken at start-up is fixed too
    int64_t jumpTarget = 0;
};

}  // namespace e2e
