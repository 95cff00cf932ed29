// The device's clocks over real or virtual time. Virtual time moves only when
// it is read (one quantum per read or poll) or slept, so spin loops end and a
// run is the same every time.
#include <errno.h>
#include <sys/time.h>
#include <time.h>

#include "platform/device/sim_internal.h"

namespace device::sim {

int64_t NowMicroseconds() {
  SimState& state = State();
  if (state.config.clock == ClockMode::Virtual) return state.virtualNow;
  timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void AdvanceClock(int64_t microseconds) {
  SimState& state = State();
  if (state.config.clock == ClockMode::Virtual && microseconds > 0) state.virtualNow += microseconds;
}

void ClockPoll() { AdvanceClock(kVirtualQuantumMicroseconds); }

int64_t ElapsedMicroseconds() { return NowMicroseconds() - State().startMicros; }

}  // namespace device::sim

namespace device {

void TimeOfDay(long* seconds, long* microseconds) {
  sim::SimState& state = sim::State();
  long s = 0;
  long us = 0;
  if (state.config.clock == sim::ClockMode::Virtual) {
    sim::ClockPoll();
    s = static_cast<long>(state.virtualNow / 1000000);
    us = static_cast<long>(state.virtualNow % 1000000);
  } else {
    timeval now = {};
    gettimeofday(&now, nullptr);
    s = now.tv_sec;
    us = now.tv_usec;
  }
  if (seconds) *seconds = s;
  if (microseconds) *microseconds = us;
}

uint32_t Ticks() {
  sim::ClockPoll();
  return static_cast<uint32_t>(sim::ElapsedMicroseconds() / 1000);
}

void SleepMicroseconds(long microseconds) {
  if (microseconds <= 0) return;
  if (sim::State().config.clock == sim::ClockMode::Virtual) {
    sim::AdvanceClock(microseconds);
    return;
  }
  timespec wait = {};
  wait.tv_sec = microseconds / 1000000;
  wait.tv_nsec = (microseconds % 1000000) * 1000;
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

}  // namespace device
