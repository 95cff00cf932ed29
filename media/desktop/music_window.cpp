// WAV music on a mixer voice. Stop pauses where it is and a seek stops, as
// the media window did; the volume is a linear factor of full level.
#include "media/desktop/music_window.h"

#include <memory>
#include <utility>

#include "media/desktop/sound_device.h"
#include "media/desktop/sound_mixer.h"
#include "media/wav_file.h"
#include "platform/host.h"

namespace {

// Longest piece after conversion: about 100 minutes at 22050 Hz.
constexpr size_t kMaxMusicFrames = size_t{1} << 27;

int32_t FramesToMs(uint32_t frames) {
    return static_cast<int32_t>(static_cast<uint64_t>(frames) * 1000 / SoundDevice::kRate);
}

class WaveMusicWindow : public MediaWindow {
public:
    WaveMusicWindow(SoundMixer* m, int v) : mixer(m), voice(v) {}
    ~WaveMusicWindow() override { mixer->FreeVoice(voice); }
    int32_t Length() override { return FramesToMs(mixer->Frames(voice)); }
    int32_t Start() override { return 0; }
    int32_t Position() override { return FramesToMs(mixer->Position(voice)); }
    int32_t Play() override { return mixer->Play(voice, false) ? 0 : 1; }
    void SeekToStart() override {
        mixer->Stop(voice);
        mixer->SetPosition(voice, 0);
    }
    void Stop() override { mixer->Stop(voice); }
    void SetVolume(int32_t volume) override {
        mixer->SetLinearGain(voice, static_cast<float>(volume) / 1000.0f);
    }
    MediaRect SourceRect() override { return MediaRect(); }
    void PutDestRect(const MediaRect&) override {}

private:
    SoundMixer* mixer;
    int voice;
};

}  // namespace

MediaWindow* OpenMusicWindow(SoundMixer* mixer, const char* path) {
    if (!mixer || !path) return nullptr;
    std::vector<uint8_t> file;
    if (!ReadWholeFile(host::ResolveCase(host::NativePath(path)), &file)) return nullptr;
    WaveInfo info;
    if (!ParseMusicWave(file.data(), file.size(), &info)) return nullptr;
    auto data = std::make_shared<SoundData>();
    if (!ConvertToStereo(info.format, file.data() + info.dataOffset, info.dataSize,
                         SoundDevice::kRate, kMaxMusicFrames, &data->samples)) {
        return nullptr;
    }
    const int voice = mixer->AllocateVoice(std::move(data), true);
    if (voice < 0) return nullptr;
    return new WaveMusicWindow(mixer, voice);
}
