// PENDING: the handheld sound device and music have not been connected to
// the program yet. Until they are, the program runs silent: no sound
// objects exist, sounds do not load and nothing plays. The handheld clock
// commands wait for the run-time services the same way.
#include "handheld/handheld_lifecycle.h"
#include "handheld/sound_objects.h"
#include "media/desktop/sound_commands.h"
#include "runtime/engine_state.h"
#include "runtime/lifecycle.h"

void CreateSoundObjects() {}
void DestroySoundObjects() {}
void StopMusicAtShutdown() {}

double LoadSound(StrVal&, double, double) { return 0; }
double PlaySoundEffect(double, double, double) { return -1; }
double IsSoundPlaying(double) { return 0; }
void StopAllSounds() {}

double GetTimerMs() { return RawClockMs() - engine.startMs; }
void SleepMs(double ms) {
    const double target = GetTimerMs() + ms;
    while (GetTimerMs() < target) {
    }
}
