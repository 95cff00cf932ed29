// Music whose file states a length other than what decodes: too long (a cut
// download, a header that overstates), too short (VBR MP3 without a length
// header). The piece plays on the test's clock with the mixer pulled in step,
// and must restart when its sound really ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "media/commands/music_commands.h"
#include "media/desktop/media_hooks.h"
#include "media/desktop/media_window.h"
#include "media/desktop/music_window.h"
#include "media/desktop/sound_device.h"
#include "media/desktop/sound_mixer.h"
#include "media/tests/av_encoder.h"
#include "media/tests/wav_builder.h"
#include "runtime/engine_state.h"

namespace {

double clockMs = 0;
double TestClock() { return clockMs; }

// The engine's music player, counting its seeks to the start.
int seeks = 0;
class CountingWindow : public MediaWindow {
public:
    explicit CountingWindow(MediaWindow* w) : window(w) {}
    ~CountingWindow() override { delete window; }
    int32_t Length() override { return window->Length(); }
    int32_t Start() override { return window->Start(); }
    int32_t Position() override { return window->Position(); }
    int32_t Play() override { return window->Play(); }
    void SeekToStart() override {
        ++seeks;
        window->SeekToStart();
    }
    void Stop() override { window->Stop(); }
    void SetVolume(int32_t v) override { window->SetVolume(v); }
    MediaRect SourceRect() override { return window->SourceRect(); }
    void PutDestRect(const MediaRect& r) override { window->PutDestRect(r); }
    bool Ended() override { return window->Ended(); }

private:
    MediaWindow* window;
};

MediaWindow* OpenCounting(const char* path) {
    seeks = 0;
    MediaWindow* window = OpenMusicWindow(engine.soundDevice->Mixer(), path);
    return window ? new CountingWindow(window) : nullptr;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> EncodeTone(const char* container, const char* codec, int rate, int ms, int bitRate = 96000,
                                bool lengthHeader = true) {
    avtest::MediaSpec shape;
    shape.container = container;
    shape.videoCodec.clear();
    shape.audioCodec = codec;
    shape.sampleRate = rate;
    shape.channels = 1;
    shape.audioMs = ms;
    shape.bitRate = bitRate;
    if (!lengthHeader) shape.muxerOptions = {{"write_xing", "0"}};
    const std::string path = wavtest::TempDir() + "encoded." + container;
    std::string error;
    EXPECT_TRUE(avtest::WriteMedia(path, shape, &error)) << error;
    return ReadBytes(path);
}

struct Pass {
    double lastSoundMs = -1;  // clock time of the last loud step before the first restart
    double restartMs = -1;    // clock time of the first restart
    double nextEndMs = -1;    // the end time it set
};

class MusicLengthTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMediaHooks();
        GetMediaHooks().timerMs = TestClock;
        GetMediaHooks().openMusicWindow = OpenCounting;
        clockMs = 0;
        ASSERT_EQ(device.CreateWithoutOutput(), 1);
        engine.soundDevice = &device;
        engine.musicVolume = -1;
        engine.musicEndTime = 0;
        engine.musicWindow = 0;
    }
    void TearDown() override {
        StopMusic();
        EXPECT_EQ(device.Mixer()->FreeVoiceCount(), device.Mixer()->VoiceCapacity());
        engine.soundDevice = nullptr;
    }

    // Plays on for `ms` of the clock in 10 ms steps, the mixer in step, the
    // music check after each; notes the first restart (the second seek to
    // the start) and the last sound before it.
    Pass PlayAlong(int ms) {
        Pass pass;
        constexpr int kStep = 10;
        std::vector<int16_t> out(static_cast<size_t>(SoundDevice::kRate) * kStep / 1000 * 2);
        for (int t = 0; t < ms; t += kStep) {
            device.Mixer()->Mix(out.data(), static_cast<int>(out.size() / 2));
            clockMs += kStep;
            int peak = 0;
            for (int16_t s : out) peak = std::max(peak, std::abs(static_cast<int>(s)));
            if (pass.restartMs < 0 && peak > 2000) pass.lastSoundMs = clockMs;
            RunMusicCheck();
            if (pass.restartMs < 0 && seeks > 1) {
                pass.restartMs = clockMs;
                pass.nextEndMs = engine.musicEndTime;
            }
        }
        return pass;
    }

    SoundDevice device;
};

TEST_F(MusicLengthTest, PieceRestartsWhenItsSoundEndsWhateverItsHeaderStates) {
    // A 10 s MP3 cut after its first 12 %: its length header still states 10 s.
    std::vector<uint8_t> cut = EncodeTone("mp3", "libmp3lame", 44100, 10000);
    cut.resize(cut.size() * 12 / 100);
    // 2 s of Matroska whose header states 10^12 ms.
    std::vector<uint8_t> huge = EncodeTone("matroska", "pcm_s16le", 22050, 2000);
    ASSERT_TRUE(avtest::StateMatroskaDuration(&huge, 1e12));
    // A VBR-like MP3 without a length header: 3 s at 320 kbit/s, then 7 s at
    // 32: the length guessed from the rate of its start is far too short.
    std::vector<uint8_t> understated = EncodeTone("mp3", "libmp3lame", 44100, 3000, 320000, false);
    const std::vector<uint8_t> tail = EncodeTone("mp3", "libmp3lame", 44100, 7000, 32000, false);
    understated.insert(understated.end(), tail.begin(), tail.end());

    const struct Case {
        const char* name;
        const std::vector<uint8_t>& bytes;
        bool statedLonger;  // the fault the file shows: stated too long, else too short
        int decodedMs;      // about
    } cases[] = {
        {"cut.mp3", cut, true, 1200},
        {"huge.mkv", huge, true, 2000},
        {"understated.mp3", understated, false, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clockMs = 0;
        PlayMusic(StrVal(wavtest::WriteFile(c.name, c.bytes).c_str()));
        ASSERT_NE(engine.musicWindow, 0u);
        auto* window = reinterpret_cast<MediaWindow*>(engine.musicWindow);
        const int32_t stated = window->Length();
        if (c.statedLonger) {
            EXPECT_GT(stated, c.decodedMs + 2000);
        } else {
            EXPECT_LT(stated, c.decodedMs - 2000);
        }
        const Pass pass = PlayAlong(c.decodedMs + 3000);
        ASSERT_GT(pass.lastSoundMs, c.decodedMs * 0.8);
        ASSERT_GT(pass.restartMs, 0) << "never restarted";
        // It played to its real end, and started again within 100 ms of it.
        EXPECT_GE(pass.restartMs, pass.lastSoundMs);
        EXPECT_LE(pass.restartMs - pass.lastSoundMs, 100);
        // The next pass ends by the length that really played.
        EXPECT_NEAR(window->Length(), pass.lastSoundMs, 100);
        EXPECT_NEAR(pass.nextEndMs - pass.restartMs, pass.lastSoundMs, 100);
        StopMusic();
    }
}

}  // namespace
