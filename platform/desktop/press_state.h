// Which keys or buttons read as down. Presses and releases wait in a short
// queue per key and each read takes the next one, so a tap shorter than a
// frame is seen by one read, and two taps between reads count as two.
#pragma once

#include <cstdint>

namespace platform {

template <int N>
class PressState {
public:
    // Changes waiting per key; beyond that the oldest ones are dropped.
    static constexpr int kQueueLength = 8;

    void Press(int i) { Queue(i, true); }
    void Release(int i) { Queue(i, false); }

    // Whether key i reads as down: the next waiting change, else as it was.
    bool Read(int i) {
        if (waiting_[i] > 0) {
            down_[i] = (queue_[i] & 1) != 0;
            queue_[i] = static_cast<uint8_t>(queue_[i] >> 1);
            --waiting_[i];
        }
        return down_[i];
    }

    // Forgets every key held and every change not yet read.
    void Clear() {
        for (int i = 0; i < N; ++i) {
            down_[i] = false;
            queue_[i] = 0;
            waiting_[i] = 0;
        }
    }

private:
    void Queue(int i, bool down) {
        // A second press without a release between (or the reverse) changes nothing.
        const bool last = waiting_[i] > 0 ? ((queue_[i] >> (waiting_[i] - 1)) & 1) != 0 : down_[i];
        if (last == down) return;
        if (waiting_[i] == kQueueLength) {
            // The oldest press and release go together, so the reads still alternate.
            queue_[i] = static_cast<uint8_t>(queue_[i] >> 2);
            waiting_[i] -= 2;
        }
        if (down) queue_[i] = static_cast<uint8_t>(queue_[i] | (1u << waiting_[i]));
        ++waiting_[i];
    }

    bool down_[N] = {};
    uint8_t queue_[N] = {};    // bit k: the state after the k-th waiting change
    uint8_t waiting_[N] = {};  // changes in the queue
};

}  // namespace platform
