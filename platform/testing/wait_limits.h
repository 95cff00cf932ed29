// How long tests wait for what must happen at a pace they do not set: a real
// program starting or ending, a window or an X server appearing, a child
// process ending, another thread or a peer answering. On a quiet machine each
// takes well under a second; on a machine running two test suites at once,
// one of them built with the sanitizers, a program has been seen to take
// over six seconds to take a key and end. The limit only decides how long a
// failing test takes to say so: a passing one goes on as soon as the thing
// has happened. A check that something must NOT happen keeps its own short
// window, as waiting longer there would only make every passing run slower.
#pragma once

#include <unistd.h>

#include <chrono>

namespace host {

constexpr int kHappensWithinMs = 60000;
constexpr int kHappensWithinSeconds = kHappensWithinMs / 1000;

// A case run in a fresh process waits for a few such things in turn.
constexpr int kFreshCaseLimitSeconds = 4 * kHappensWithinSeconds;

// Asks `happened` every pollMs until it answers true or limitMs has passed
// on the clock; answers its last answer.
template <class Condition>
bool WaitUntil(Condition happened, int limitMs = kHappensWithinMs, int pollMs = 5) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!happened()) {
        if (std::chrono::steady_clock::now() >= deadline) return happened();
        usleep(static_cast<useconds_t>(pollMs) * 1000);
    }
    return true;
}

}  // namespace host
