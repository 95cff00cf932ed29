// Music in formats other than 16-bit WAV, made on the spot with FFmpeg's
// encoders: the decoded length drives the music check's end time, the piece
// loops through it, and broken or cut files open no player.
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

std::string MakeTone(const std::string& name, const char* container, const char* codec, int rate, int channels,
                     int ms) {
    avtest::MediaSpec shape;
    shape.container = container;
    shape.videoCodec.clear();
    shape.audioCodec = codec;
    shape.sampleRate = rate;
    shape.channels = channels;
    shape.audioMs = ms;
    const std::string path = wavtest::TempDir() + name;
    std::string error;
    EXPECT_TRUE(avtest::WriteMedia(path, shape, &error)) << name << ": " << error;
    return path;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int PeakOf(const std::vector<int16_t>& samples) {
    int peak = 0;
    for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

class MusicFormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMediaHooks();
        GetMediaHooks().timerMs = TestClock;
        clockMs = 0;
        ASSERT_EQ(device.CreateWithoutOutput(), 1);
        engine.soundDevice = &device;
        engine.musicVolume = -1;
        engine.musicEndTime = 0;
        engine.musicWindow = 0;
    }
    void TearDown() override {
        StopMusic();
        EXPECT_EQ(mixer()->FreeVoiceCount(), mixer()->VoiceCapacity());
        engine.soundDevice = nullptr;
    }
    SoundMixer* mixer() { return device.Mixer(); }
    // Mixes `ms` of output and answers it.
    std::vector<int16_t> Mix(int ms) {
        std::vector<int16_t> out(static_cast<size_t>(SoundDevice::kRate) * ms / 1000 * 2);
        mixer()->Mix(out.data(), static_cast<int>(out.size() / 2));
        return out;
    }
    SoundDevice device;
};

TEST_F(MusicFormatTest, EncodedFormatsPlayWithTheirLength) {
    struct Case {
        const char* name;
        const char* container;
        const char* codec;
        int rate;
        int channels;
    } cases[] = {
        {"tone.ogg", "ogg", "libvorbis", 44100, 2},
        {"tone.mp3", "mp3", "libmp3lame", 44100, 1},
        {"tone.flac", "flac", "flac", 22050, 1},
        {"float.wav", "wav", "pcm_f32le", 48000, 2},  // float samples, which the sound effects refuse
    };
    for (const Case& c : cases) {
        const std::string path = MakeTone(c.name, c.container, c.codec, c.rate, c.channels, 300);
        MediaWindow* window = OpenMusicWindow(mixer(), path.c_str());
        ASSERT_NE(window, nullptr) << c.name;
        // The length the file states; an MP3's counts the coder's delay and
        // padding (about 40 ms here) until it has played through once.
        EXPECT_NEAR(window->Length(), 300, c.codec == std::string("libmp3lame") ? 60 : 30) << c.name;
        window->SetVolume(1000);
        window->Play();
        const std::vector<int16_t> out = Mix(100);
        // A quarter of full scale on both sides, mono or not.
        EXPECT_NEAR(PeakOf(out), 8192, 1000) << c.name;
        EXPECT_EQ(out[2000], out[2001]) << c.name;
        Mix(400);  // to its end
        // Lossy coders may pad a little; the length is now what really decoded.
        EXPECT_NEAR(window->Length(), 300, 30) << c.name;
        delete window;
    }
}

TEST_F(MusicFormatTest, GeneratedOggLoopsThroughTheMusicCheck) {
    const std::string path = MakeTone("loop.ogg", "ogg", "libvorbis", 22050, 2, 700);
    clockMs = 1000;
    PlayMusic(StrVal(path.c_str()));
    ASSERT_NE(engine.musicWindow, 0u);
    auto* window = reinterpret_cast<MediaWindow*>(engine.musicWindow);
    const int32_t length = window->Length();
    EXPECT_NEAR(length, 700, 30);
    EXPECT_EQ(engine.musicEndTime, 1000 + length);
    EXPECT_GT(PeakOf(Mix(length - 50)), 6000);
    Mix(100);  // past its end
    EXPECT_EQ(PeakOf(Mix(50)), 0);
    // Played out, its length is the one that really decoded, and the pass
    // ends by that.
    const int32_t decoded = window->Length();
    EXPECT_NEAR(decoded, 700, 30);
    clockMs = 1000 + decoded - 1;
    RunMusicCheck();
    EXPECT_EQ(PeakOf(Mix(50)), 0);  // not due yet
    clockMs = 1000 + decoded;
    RunMusicCheck();
    EXPECT_EQ(engine.musicEndTime, 1000 + 2 * decoded);
    EXPECT_GT(PeakOf(Mix(100)), 6000);  // from the start again
}

TEST_F(MusicFormatTest, BrokenAndCutFilesOpenNoPlayer) {
    const std::string good = MakeTone("whole.ogg", "ogg", "libvorbis", 22050, 2, 500);
    const std::vector<uint8_t> bytes = ReadBytes(good);
    ASSERT_GT(bytes.size(), 1000u);
    std::vector<uint8_t> scrambled = bytes;
    for (size_t i = 0; i < scrambled.size(); i += 7) scrambled[i] ^= 0x5A;
    const struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty.ogg", {}},
        {"noise.ogg", std::vector<uint8_t>(4000, 0x4F)},
        {"header.ogg", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 60)},
        {"scrambled.ogg", scrambled},
    };
    for (const Case& c : cases) {
        const std::string path = wavtest::WriteFile(c.name, c.bytes);
        EXPECT_EQ(OpenMusicWindow(mixer(), path.c_str()), nullptr) << c.name;
    }
    // Cut in the middle: what decodes plays, and its length is only that.
    const std::string half =
        wavtest::WriteFile("half.ogg", std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2));
    if (MediaWindow* window = OpenMusicWindow(mixer(), half.c_str())) {
        EXPECT_LT(window->Length(), 450);
        delete window;
    }
    // PLAYMUSIC with a file that does not decode sets no end time.
    const std::string noise = wavtest::TempDir() + "noise.ogg";
    PlayMusic(StrVal(noise.c_str()));
    EXPECT_EQ(engine.musicWindow, 0u);
    EXPECT_EQ(engine.musicEndTime, 0);
}

}  // namespace
