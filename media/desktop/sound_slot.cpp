// SoundSlot: loading, voices and play.
#include "media/desktop/sound_slot.h"

SoundSlot::~SoundSlot() { ReleaseSoundSlot(); }
int32_t SoundSlot::LoadSoundSlot(SoundDevice*, const char*, int32_t) { return 0; }
int32_t SoundSlot::LoadWaveFile() { return 0; }
int32_t SoundSlot::CreatePcmBuffer(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t SoundSlot::PickVoice() { return -1; }
int32_t SoundSlot::PlayVoice(int32_t, int32_t, int32_t) { return -1; }
uint8_t SoundSlot::IsVoicePlaying(int32_t) { return 0; }
int32_t SoundSlot::StopSoundSlot() { return 0; }
void SoundSlot::ReleaseSoundSlot() { voiceCount = 0; nextVoice = 0; }
void SoundSlot::SetSlotVolume(int32_t) {}
