// The sound effect commands on the handheld: the shared commands' checks
// over the handheld's slots; an id is the mixer channel + 256 x the slot.
// Also the life cycle's creation and release of the sound objects.
#include <algorithm>
#include <cmath>

#include "handheld/sound/sound_device.h"
#include "handheld/sound/sound_objects.h"
#include "media/commands/sound_commands.h"
#include "runtime/archive.h"
#include "runtime/convert.h"
#include "runtime/engine_state.h"

namespace {

constexpr int kCommandSlots = 128;

// Slot numbers above 127 mean 127; negative ones are outside the table.
int CommandSlot(double slot) { return std::min(DoubleToInt(slot), kCommandSlots - 1); }

// A level that is not a number counts as 0 (centred, silent).
double ClampLevel(double value, double low, double high) {
  return std::isnan(value) ? 0.0 : std::clamp(value, low, high);
}

}  // namespace

void CreateSoundObjects() {
  engine.soundDevice = new SoundDevice;
  engine.soundSlots = new SoundSlot[kSoundSlotCount];
}

void DestroySoundObjects() {
  // The array's records are destroyed from the last to the first.
  delete[] engine.soundSlots;
  engine.soundSlots = nullptr;
  delete engine.soundDevice;
  engine.soundDevice = nullptr;
}

double LoadSound(StrVal& file, double slot, double voices) {
  char* name = StrValBuffer(file, kArchivePathSize);
  if (ResolveMediaFile(engine.mediaArchive, name, name)) StrValRecount(file);
  const int s = CommandSlot(slot);
  if (s < 0 || !engine.soundSlots) return 0.0;
  return engine.soundSlots[s].LoadWaveFile(engine.soundDevice, StrValCStr(file), DoubleToInt(voices));
}

double PlaySoundEffect(double slot, double pan, double volume) {
  const int s = CommandSlot(slot);
  if (s < 0 || !engine.soundSlots) return -1.0;
  // The pan is scaled as the device takes it, but the mixer plays centred.
  const int32_t panLevel = DoubleToInt(ClampLevel(pan, -1.0, 1.0) * 255.0);
  const int32_t volumeLevel = DoubleToInt(ClampLevel(volume * 100.0, 0.0, 100.0));
  const int32_t channel = engine.soundSlots[s].PlayVoice(panLevel, volumeLevel);
  if (channel < 0) return -1.0;
  return channel + 256.0 * s;
}

double IsSoundPlaying(double id) {
  if (id < 0 || !engine.soundSlots) return 0.0;
  const int32_t value = DoubleToInt(id);
  // Ids beyond the integer range truncate to a negative number.
  const int slot = value >> 8;
  if (slot < 0 || slot >= kSoundSlotCount) return 0.0;
  return engine.soundSlots[slot].IsVoicePlaying(value & 255);
}

void StopAllSounds() {
  if (!engine.soundSlots) return;
  for (int s = 0; s < kCommandSlots; ++s) engine.soundSlots[s].StopSoundSlot();
}
