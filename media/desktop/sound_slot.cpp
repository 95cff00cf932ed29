// SoundSlot: loading a WAV into voice 0, its duplicates, and the choice of
// voice per play. A voice that plays is never restarted unless the slot has
// more voices to rotate through.
#include "media/desktop/sound_slot.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "media/desktop/sound_device.h"
#include "media/desktop/sound_mixer.h"
#include "media/wav_file.h"
#include "platform/host.h"

namespace {
// Longest sound effect after conversion: about 50 minutes at 22050 Hz.
constexpr size_t kMaxEffectFrames = size_t{1} << 26;
}  // namespace

SoundSlot::~SoundSlot() { ReleaseSoundSlot(); }

bool SoundSlot::LiveDevice() const { return device && device->Mixer(); }

bool SoundSlot::StopAndRewindAll() {
    SoundMixer* mixer = device->Mixer();
    for (int i = 0; i < voiceCount; ++i) {
        if (voices[i] < 0) return false;
        mixer->Stop(voices[i]);
        mixer->SetPosition(voices[i], 0);
    }
    return true;
}

void SoundSlot::ReleaseSoundSlot() {
    if (LiveDevice()) {
        StopAndRewindAll();
        for (int i = 0; i < kMaxVoices; ++i) {
            if (voices[i] >= 0) device->Mixer()->FreeVoice(voices[i]);
        }
    }
    std::fill(voices, voices + kMaxVoices, -1);
    nextVoice = 0;
    voiceCount = 0;
}

int32_t SoundSlot::LoadSoundSlot(SoundDevice* newDevice, const char* name, int32_t voiceRequest) {
    ReleaseSoundSlot();
    device = newDevice;
    const int32_t wanted = std::clamp(voiceRequest, 1, kMaxVoices);
    if (!LiveDevice()) {
        voiceCount = 0;
        fileName = nullptr;
        return 0;
    }
    voiceCount = wanted;
    fileName = name;
    const int32_t loaded = LoadWaveFile();
    fileName = nullptr;  // the name belongs to the caller
    if (!loaded) {
        ReleaseSoundSlot();
        return 0;
    }
    // A duplicate that cannot be made stays empty; a play that picks it answers -1.
    for (int i = 1; i < voiceCount; ++i) voices[i] = device->Mixer()->DuplicateVoice(voices[0]);
    return 1;
}

bool SoundSlot::CreateVoiceBuffer(const WaveFormat& format, uint32_t bytes,
                                  std::vector<int16_t>&& samples) {
    // Both tries fail alike on a format no buffer takes.
    if (!IsPlayableFormat(format, bytes)) {
        device = nullptr;
        return false;
    }
    auto data = std::make_shared<SoundData>();
    data->samples = std::move(samples);
    voices[0] = device->Mixer()->AllocateVoice(data, true);
    if (voices[0] < 0) voices[0] = device->Mixer()->AllocateVoice(data, false);
    if (voices[0] < 0) {
        device = nullptr;
        return false;
    }
    return true;
}

int32_t SoundSlot::LoadWaveFile() {
    if (!fileName || !LiveDevice()) return 0;
    std::vector<uint8_t> file;
    if (!ReadWholeFile(host::ResolveCase(host::NativePath(fileName)), &file)) return 0;
    WaveInfo info;
    if (!ParseSoundEffectHeader(file.data(), file.size(), &info)) return 0;
    // The buffer is checked before any data is read, as creating it would.
    if (!IsPlayableFormat(info.format, info.dataSize)) {
        device = nullptr;
        return 0;
    }
    // A data chunk longer than the file is a short read: the load fails.
    if (!DataFits(info, file.size())) return 0;
    std::vector<int16_t> samples;
    if (!ConvertToStereo(info.format, file.data() + info.dataOffset, info.dataSize,
                         SoundDevice::kRate, kMaxEffectFrames, &samples)) {
        return 0;
    }
    return CreateVoiceBuffer(info.format, info.dataSize, std::move(samples)) ? 1 : 0;
}

int32_t SoundSlot::CreatePcmBuffer(int32_t bytes, int32_t samplesPerSecond, int32_t bitsPerSample,
                                   int32_t blockAlign, int32_t stereo) {
    if (!LiveDevice() || bytes < 0 || samplesPerSecond <= 0) return 0;
    WaveFormat format;
    format.channels = stereo ? 2 : 1;
    format.samplesPerSecond = static_cast<uint32_t>(samplesPerSecond);
    format.bitsPerSample = static_cast<uint16_t>(std::clamp(bitsPerSample, 0, 0xFFFF));
    format.blockAlign = static_cast<uint16_t>(std::clamp(blockAlign, 0, 0xFFFF));
    if (!IsPlayableFormat(format, static_cast<uint32_t>(bytes))) {
        device = nullptr;
        return 0;
    }
    // A new buffer holds silence until something is written into it.
    const uint64_t frames = static_cast<uint64_t>(bytes / blockAlign) * SoundDevice::kRate /
                            static_cast<uint64_t>(samplesPerSecond);
    if (frames > kMaxEffectFrames) return 0;
    std::vector<int16_t> samples(static_cast<size_t>(frames) * 2, 0);
    return CreateVoiceBuffer(format, static_cast<uint32_t>(bytes), std::move(samples)) ? 1 : 0;
}

int32_t SoundSlot::PickVoice() {
    if (!LiveDevice() || voiceCount <= 0) return -1;
    SoundMixer* mixer = device->Mixer();
    int32_t voice = voices[nextVoice];
    if (voice < 0) return -1;
    if (mixer->IsPlaying(voice)) {
        if (voiceCount < 2) return -1;
        nextVoice = (nextVoice + 1) % voiceCount;
        voice = voices[nextVoice];
        if (voice < 0) return -1;
        // All voices busy: the one next in turn, the oldest started, is cut off.
        if (mixer->IsPlaying(voice)) {
            mixer->Stop(voice);
            mixer->SetPosition(voice, 0);
        }
    }
    return voice;
}

int32_t SoundSlot::PlayVoice(int32_t pan, int32_t volume, int32_t loop) {
    if (!LiveDevice() || voiceCount <= 0) return -1;
    const int32_t voice = PickVoice();
    if (voice < 0) return -1;
    SoundMixer* mixer = device->Mixer();
    mixer->SetVolume(voice, std::clamp(volume, 0, 100) * 100 - 10000);
    mixer->SetPan(voice, pan);
    if (!mixer->Play(voice, loop != 0)) return -1;
    return nextVoice;
}

uint8_t SoundSlot::IsVoicePlaying(int32_t voice) {
    if (voice < 0 || voice >= voiceCount || !LiveDevice() || voices[voice] < 0) return 0;
    return device->Mixer()->IsPlaying(voices[voice]) ? 1 : 0;
}

int32_t SoundSlot::StopSoundSlot() {
    if (!LiveDevice() || voiceCount <= 0) return 0;
    return StopAndRewindAll() ? 1 : 0;
}

void SoundSlot::SetSlotVolume(int32_t percent) {
    if (!LiveDevice()) return;
    const int32_t level = std::clamp(percent, 0, 100) * 100 - 10000;
    for (int i = 0; i < voiceCount; ++i) {
        if (voices[i] >= 0) device->Mixer()->SetVolume(voices[i], level);
    }
}
