// SoundDevice: opens the 22050 Hz 16-bit stereo output and owns the mixer
// that every slot's voices play through.
#include "media/desktop/sound_device.h"

#include "media/desktop/sound_mixer.h"
#include "platform/audio_out.h"

namespace {
// Every voice of the 256 slots, plus music and a movie's sound.
constexpr int kMixerVoices = 256 * 4 + 16;
}  // namespace

SoundDevice::SoundDevice() = default;

SoundDevice::~SoundDevice() {
    if (outputOpen) audio::CloseAudioOut();
    outputOpen = false;
    delete mixer;
    mixer = nullptr;
}

int32_t SoundDevice::CreateSoundDevice(WindowHandle w) {
    if (mixer) return 1;
    window = w;
    mixer = new SoundMixer(kMixerVoices);
    if (!audio::OpenAudioOut(kRate, kBufferFrames, &SoundMixer::MixCallback, mixer)) {
        delete mixer;
        mixer = nullptr;
        return 0;
    }
    outputOpen = true;
    ReadSoundCaps();
    return 1;
}

int32_t SoundDevice::CreateWithoutOutput() {
    if (mixer) return 1;
    mixer = new SoundMixer(kMixerVoices, true);
    ReadSoundCaps();
    return 1;
}

void SoundDevice::SetSoundWindow(WindowHandle w) {
    if (mixer) window = w;
}

int32_t SoundDevice::ReadSoundCaps() {
    if (!mixer) return 0;
    caps.size = 96;
    caps.primaryRate = kRate;
    caps.maxVoices = static_cast<uint32_t>(mixer->VoiceCapacity());
    caps.freeVoices = static_cast<uint32_t>(mixer->FreeVoiceCount());
    return 1;
}
