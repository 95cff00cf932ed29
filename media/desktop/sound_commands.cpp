// The sound effect commands: slot and channel numbers are checked against
// the 256-slot table before use; the commands reach slots 0..127.
#include "media/commands/sound_commands.h"

#include <algorithm>
#include <cmath>

#include "media/desktop/media_hooks.h"
#include "media/desktop/sound_slot.h"
#include "runtime/convert.h"
#include "runtime/engine_state.h"

namespace {
constexpr int kTableSlots = 256;
constexpr int kCommandSlots = 128;

// Slot numbers above 127 mean 127; negative ones are outside the table.
int CommandSlot(double slot) { return std::min(DoubleToInt(slot), kCommandSlots - 1); }

// A level that is not a number counts as 0 (centred, silent).
double ClampLevel(double value, double low, double high) {
    return std::isnan(value) ? 0.0 : std::clamp(value, low, high);
}
}  // namespace

double LoadSound(StrVal& file, double slot, double voices) {
    char* name = StrValBuffer(file, 1024);
    if (GetMediaHooks().resolveMediaFile(engine.mediaArchive, name, name)) StrValRecount(file);
    const int s = CommandSlot(slot);
    if (s < 0 || !engine.soundSlots) return 0.0;
    return engine.soundSlots[s].LoadSoundSlot(engine.soundDevice, StrValCStr(file),
                                              DoubleToInt(voices));
}

double PlaySoundEffect(double slot, double pan, double volume) {
    const int s = CommandSlot(slot);
    if (s < 0 || !engine.soundSlots) return -1.0;
    const int32_t panLevel = DoubleToInt(ClampLevel(pan, -1.0, 1.0) * 10000.0);
    const int32_t volumeLevel = DoubleToInt(ClampLevel(volume * 100.0, 0.0, 100.0));
    const int32_t voice = engine.soundSlots[s].PlayVoice(panLevel, volumeLevel, 0);
    if (voice < 0) return voice;
    return voice + 256.0 * s;
}

double IsSoundPlaying(double channel) {
    if (channel < 0 || !engine.soundSlots) return 0.0;
    const int32_t id = DoubleToInt(channel);
    // Ids beyond the integer range truncate to a negative number.
    const int slot = id >> 8;
    if (slot < 0 || slot >= kTableSlots) return 0.0;
    return engine.soundSlots[slot].IsVoicePlaying(id & 255);
}

void StopAllSounds() {
    if (!engine.soundSlots) return;
    for (int s = 0; s < kCommandSlots; ++s) engine.soundSlots[s].StopSoundSlot();
}
