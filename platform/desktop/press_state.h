// Which keys or buttons read as down. Presses and releases wait in a short
// queue per key. A change taken from the queue stays until a read in a later
// frame (frames end at a buffer swap) has seen it, so the program's reads see
// it even when the frame step's own poll took it after them; the next read
// after that takes the next change. So a tap shorter than a frame is seen by
// a whole frame's reads, and two taps within one frame read as two presses.
// Apart from the reads, each key keeps whether it was pressed since it was
// last asked by TakePress, so one rule can see every tap that other reads took,
// and what it holds now (Held), ahead of what the reads have taken.
#pragma once

#include <cstdint>

namespace platform {

template <int N>
class PressState {
public:
    // Changes waiting per key; beyond that the oldest ones are dropped.
    static constexpr int kQueueLength = 8;
    // A wait that reads in a loop without showing frames still moves on:
    // this long after a change was taken (or first seen by a later frame),
    // and after this many reads since, the next change is taken without a
    // new frame. The count keeps a frame's few reads (a menu asks for six
    // keys, each read takes them all) from losing a tap when the machine
    // stalls the program between two of them.
    static constexpr uint32_t kLoopHoldMs = 50;
    static constexpr uint8_t kLoopHoldReads = 16;

    PressState() { Clear(); }

    void Press(int i) { Queue(i, true); }
    void Release(int i) { Queue(i, false); }

    // A frame was shown: what this frame's reads took, the next frame's see.
    void NextFrame() { ++frame_; }

    // Whether key i reads as down.
    bool Read(int i, uint32_t nowMs) {
        if (seenFrame_[i] == 0 && takenFrame_[i] != frame_) {
            // The first read in a frame after the take sees the change,
            // however long the frames between took; a loop of reads in this
            // frame holds it from now on.
            seenFrame_[i] = frame_;
            takenAt_[i] = nowMs;
            readsSince_[i] = 0;
            return down_[i];
        }
        if (readsSince_[i] < kLoopHoldReads) ++readsSince_[i];
        const bool seenSince = seenFrame_[i] != 0 && seenFrame_[i] != frame_;
        const bool loopHeld = nowMs - takenAt_[i] >= kLoopHoldMs && readsSince_[i] >= kLoopHoldReads;
        if (waiting_[i] > 0 && (seenSince || loopHeld)) {
            down_[i] = (queue_[i] & 1) != 0;
            queue_[i] = static_cast<uint8_t>(queue_[i] >> 1);
            --waiting_[i];
            takenFrame_[i] = frame_;
            takenAt_[i] = nowMs;
            readsSince_[i] = 0;
            seenFrame_[i] = 0;
        }
        return down_[i];
    }

    // Whether key i is down after every change so far, taken by the reads or
    // still waiting: what the keyboard holds now.
    bool Held(int i) const { return waiting_[i] > 0 ? ((queue_[i] >> (waiting_[i] - 1)) & 1) != 0 : down_[i]; }

    // Whether key i was pressed since the last TakePress for it, whoever
    // read it in between; the press is forgotten.
    bool TakePress(int i) {
        const bool pressed = pressed_[i];
        pressed_[i] = false;
        return pressed;
    }

    // Forgets every key held, every change not yet read and every press.
    void Clear() {
        for (int i = 0; i < N; ++i) {
            down_[i] = false;
            pressed_[i] = false;
            queue_[i] = 0;
            waiting_[i] = 0;
            seenFrame_[i] = kLongAgo;  // the next change is taken at once
        }
    }

private:
    void Queue(int i, bool down) {
        // A second press without a release between (or the reverse) changes nothing.
        if (Held(i) == down) return;
        if (waiting_[i] == kQueueLength) {
            // The oldest press and release go together, so the reads still alternate.
            queue_[i] = static_cast<uint8_t>(queue_[i] >> 2);
            waiting_[i] -= 2;
        }
        if (down) {
            queue_[i] = static_cast<uint8_t>(queue_[i] | (1u << waiting_[i]));
            pressed_[i] = true;
        }
        ++waiting_[i];
    }

    static constexpr uint32_t kLongAgo = 1;  // a frame before any read
    uint32_t frame_ = kLongAgo + 1;
    bool down_[N] = {};
    bool pressed_[N] = {};     // pressed since the last TakePress
    uint8_t queue_[N] = {};    // bit k: the state after the k-th waiting change
    uint8_t waiting_[N] = {};  // changes in the queue
    uint32_t takenFrame_[N] = {};  // the frame the current state was taken in
    uint32_t seenFrame_[N] = {};   // a later frame that read it; 0: none yet
    uint32_t takenAt_[N] = {};     // ms
    uint8_t readsSince_[N] = {};   // reads since then, up to kLoopHoldReads
};

}  // namespace platform
