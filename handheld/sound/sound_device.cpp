// SoundDevice and SoundSlot over the mixer seam.
#include "handheld/sound/sound_device.h"

#include "handheld/files/no_case_files.h"
#include "platform/device/mixer.h"

namespace mixer = device::mixer;

// When the audio output does not open, the constructor returns at once and leaves the channel and
// music volumes as the mixer had them.
SoundDevice::SoundDevice() {
  if (!mixer::OpenAudio(44100, mixer::kFormatS16LSB, 2, 256)) return;
  mixer::ChannelVolume(mixer::kAllChannels, mixer::kMaxVolume);
  mixer::MusicVolume(64);
}

SoundDevice::~SoundDevice() { mixer::CloseAudio(); }

SoundSlot::~SoundSlot() { ReleaseSoundSlot(); }

// The old chunk is freed first, so a failed load leaves the slot empty instead of still holding
// the previous sound; a null name is looked up as an empty one.
int32_t SoundSlot::LoadWaveFile(SoundDevice*, const char* name, int32_t) {
  ReleaseSoundSlot();
  // The media lookup answers the name as requested; the card may spell it
  // in another case.
  char found[kNoCaseNameSize];
  if (GetNoCaseName4Input(name ? name : "", found)) chunk = mixer::LoadChunk(found);
  return chunk ? 1 : 0;
}

int32_t SoundSlot::PlayVoice(int32_t, int32_t volume) {
  if (!chunk) return -1;
  // Maps 0..100 onto the mixer's range with integer division: 50 gives half of kMaxVolume, rounded
  // down.
  mixer::ChunkVolume(chunk, volume * mixer::kMaxVolume / 100);
  return mixer::PlayChunk(chunk);
}

uint8_t SoundSlot::IsVoicePlaying(int32_t voice) {
  // -1 is what a failed PlayVoice answers, so it counts as not playing.
  if (voice == -1) return 0;
  return mixer::Playing(voice) ? 1 : 0;
}

int32_t SoundSlot::StopSoundSlot() {
  // Halts every channel, not only those playing this slot's chunk.
  mixer::Halt(mixer::kAllChannels);
  return 1;
}

void SoundSlot::ReleaseSoundSlot() {
  mixer::FreeChunk(chunk);
  // Nulled so the destructor or the next load does not free the same chunk again.
  chunk = nullptr;
}
