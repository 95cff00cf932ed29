// Which keys or buttons read as down. A press is seen by at least one read,
// and one released sooner than kMinPressMs after it began stays down until
// then, so a tap sent by a script still spans a frame of the engine's reads.
#pragma once

#include <cstdint>

namespace platform {

constexpr uint32_t kMinPressMs = 50;

template <int N>
class PressState {
public:
    void Press(int i, uint32_t timeMs) {
        down_[i] = true;
        unread_[i] = true;
        releasePending_[i] = false;
        pressedAt_[i] = timeMs;
    }
    void Release(int i, uint32_t timeMs) {
        if (timeMs - pressedAt_[i] < kMinPressMs)
            releasePending_[i] = true;
        else
            down_[i] = false;
    }
    // Whether key i reads as down now; the read sees a press once at least.
    bool Read(int i, uint32_t nowMs) {
        if (releasePending_[i] && nowMs - pressedAt_[i] >= kMinPressMs) {
            releasePending_[i] = false;
            down_[i] = false;
        }
        const bool result = down_[i] || unread_[i];
        unread_[i] = false;
        return result;
    }
    void Clear() {
        for (int i = 0; i < N; ++i) down_[i] = unread_[i] = releasePending_[i] = false;
    }

private:
    bool down_[N] = {};
    bool unread_[N] = {};
    bool releasePending_[N] = {};
    uint32_t pressedAt_[N] = {};
};

}  // namespace platform
