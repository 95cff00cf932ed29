// The handheld's sound objects as the life cycle creates and frees them:
// the SoundDevice with its 256 SoundSlot records, and the music.
#pragma once

// engine.soundDevice and engine.soundSlots.
void CreateSoundObjects();
// The slots from the last to the first, then the device; both pointers null.
void DestroySoundObjects();
// The remembered music volume becomes -1 and the current music is freed.
void StopMusicAtShutdown();
