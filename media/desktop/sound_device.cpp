// SoundDevice: opens the audio output and owns the mixer.
#include "media/desktop/sound_device.h"

SoundDevice::SoundDevice() = default;
SoundDevice::~SoundDevice() = default;
int32_t SoundDevice::CreateSoundDevice(WindowHandle w) { window = w; return 0; }
void SoundDevice::SetSoundWindow(WindowHandle w) { window = w; }
int32_t SoundDevice::ReadSoundCaps() { return 0; }
int32_t SoundDevice::CreateWithoutOutput() { return 0; }
