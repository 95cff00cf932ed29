// The BASIC-facing sound effect commands over engine.soundSlots and
// engine.soundDevice; each program implements them over its own sound
// (media/desktop/, handheld/sound/). Numbers are doubles, truncated toward zero.
#pragma once

#include "runtime/strval.h"

// Resolves the name in place through the media lookup and loads it; 1 or 0.
double LoadSound(StrVal& file, double slot, double voices);
// Answers the channel id (slot × 256 + voice) or -1.
double PlaySoundEffect(double slot, double pan, double volume);
double IsSoundPlaying(double channel);
void StopAllSounds();
