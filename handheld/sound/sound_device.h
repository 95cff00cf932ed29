// The handheld's SoundDevice and SoundSlot over SDL_mixer (platform/device/
// mixer.h): the device opens the audio output, each of the 256 slots holds
// one loaded chunk, and a play runs on the first free mixer channel.
#pragma once
#include <cstdint>

namespace device::mixer {
struct Chunk;
}

class SoundDevice {
 public:
  // 44100 Hz, signed 16-bit little-endian, stereo, 256-sample chunks; every
  // channel at full volume and the music at half. A device whose output
  // does not open stays silent: loads fail and plays answer -1.
  SoundDevice();
  ~SoundDevice();
  SoundDevice(const SoundDevice&) = delete;
  SoundDevice& operator=(const SoundDevice&) = delete;

 private:
  int32_t field = 0;
};

class SoundSlot {
 public:
  SoundSlot() = default;
  ~SoundSlot();
  SoundSlot(const SoundSlot&) = delete;
  SoundSlot& operator=(const SoundSlot&) = delete;

  // Frees what the slot held and loads the WAV file; 1 when it loaded, else
  // 0 and the slot is empty. The voice count has no meaning here.
  int32_t LoadWaveFile(SoundDevice* device, const char* name, int32_t voices);
  // Plays the chunk at volume 0..100 on the first free channel; the channel
  // or -1. The pan has no meaning here.
  int32_t PlayVoice(int32_t pan, int32_t volume);
  // Whether the mixer channel is busy, whichever sound plays on it.
  uint8_t IsVoicePlaying(int32_t voice);
  // Halts every channel; answers 1.
  int32_t StopSoundSlot();
  void ReleaseSoundSlot();

  device::mixer::Chunk* LoadedChunk() const { return chunk; }

 private:
  device::mixer::Chunk* chunk = nullptr;
};

constexpr int kSoundSlotCount = 256;
