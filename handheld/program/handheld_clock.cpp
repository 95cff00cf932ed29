// The engine clock commands on the handheld: milliseconds on the renderer's
// time-of-day clock since the engine started, and a wait that spins on it
// (the device has nothing else to do meanwhile).
#include "handheld/program/handheld_lifecycle.h"
#include "runtime/engine_state.h"
#include "runtime/lifecycle.h"

double GetTimerMs() { return RawClockMs() - engine.startMs; }

void SleepMs(double ms) {
  const double target = GetTimerMs() + ms;
  while (GetTimerMs() < target) {
  }
}
