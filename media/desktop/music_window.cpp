// Music on a mixer voice, decoded while it plays (any format the decoder
// reads), so opening a piece of any length is quick and holds little memory.
// Stop pauses where it is and a seek stops, as the media window did; the
// volume is a linear factor of full level.
#include "media/desktop/music_window.h"

#include <memory>
#include <string>
#include <utility>

#include "media/desktop/av_decoder.h"
#include "media/desktop/sound_device.h"
#include "media/desktop/sound_mixer.h"
#include "platform/host.h"

namespace {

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
    // The piece is never paused, so a voice that stopped has run out.
    bool Ended() override { return !mixer->IsPlaying(voice); }
    MediaRect SourceRect() override { return MediaRect(); }
    void PutDestRect(const MediaRect&) override {}

private:
    SoundMixer* mixer;
    int voice;
};

}  // namespace

MediaWindow* OpenMusicWindow(SoundMixer* mixer, const char* path) {
    if (!mixer || !path) return nullptr;
    const std::string file = host::ResolveCase(host::NativePath(path));
    std::unique_ptr<SoundStream> stream = AudioStream::Open(file.c_str(), SoundDevice::kRate);
    if (!stream) return nullptr;
    const int voice = mixer->AllocateStreamVoice(std::move(stream));
    if (voice < 0) return nullptr;
    return new MusicWindow(mixer, voice);
}
