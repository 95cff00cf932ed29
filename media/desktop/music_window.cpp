// Music on a mixer voice, decoded whole when it opens (any format the
// decoder reads). Stop pauses where it is and a seek stops, as the media
// window did; the volume is a linear factor of full level.
#include "media/desktop/music_window.h"

#include <memory>
#include <string>
#include <utility>

#include "media/desktop/av_decoder.h"
#include "media/desktop/sound_device.h"
#include "media/desktop/sound_mixer.h"
#include "platform/host.h"

namespace {

// Longest piece after conversion: about 100 minutes at 22050 Hz.
constexpr size_t kMaxMusicFrames = size_t{1} << 27;

int32_t FramesToMs(uint32_t frames) {
    return static_cast<int32_t>(static_cast<uint64_t>(frames) * 1000 / SoundDevice::kRate);
}

class MusicWindow : public MediaWindow {
public:
    MusicWindow(SoundMixer* m, int v) : mixer(m), voice(v) {}
    ~MusicWindow() override { mixer->FreeVoice(voice); }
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
    auto data = std::make_shared<SoundData>();
    const std::string file = host::ResolveCase(host::NativePath(path));
    if (!DecodeAudioFile(file.c_str(), SoundDevice::kRate, kMaxMusicFrames, &data->samples)) return nullptr;
    const int voice = mixer->AllocateVoice(std::move(data), true);
    if (voice < 0) return nullptr;
    return new MusicWindow(mixer, voice);
}
