// Movies made on the spot with FFmpeg's encoders, played in the renderer's
// window under Xvfb through PLAYMOVIE's player on a clock that advances a
// little at every reading. Every shown picture is read back before it is
// presented.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gl_window.h"
#include "media/commands/music_commands.h"
#include "media/desktop/media_hooks.h"
#include "media/desktop/movie_window.h"
#include "media/desktop/sound_device.h"
#include "media/desktop/sound_mixer.h"
#include "media/rgba_image.h"
#include "media/tests/av_encoder.h"
#include "media/tests/wav_builder.h"
#include "runtime/engine_state.h"

namespace {

using avtest::Frame;
using fixtures::NearRgb;
using fixtures::Rgb;

constexpr avtest::Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255},
    kYellow{255, 255, 0}, kGrey{128, 128, 128};
// Top and bottom halves differ, so a picture upside down shows.
const std::vector<Frame> kFrames = {{kRed, kGrey}, {kGreen, kBlue}, {kBlue, kWhite}, {kWhite, kRed}, {kYellow, kGreen}};

double clockMs = 0;
// Each reading of the clock moves it on, so the movie advances however fast the loop runs.
double SteppingClock() { return clockMs += 4; }

std::vector<bool> keyScript;
size_t keyCalls = 0;
bool ScriptedKey() { return keyCalls < keyScript.size() && keyScript[keyCalls++]; }
bool NoClick() { return false; }
int AlwaysFound(ArchiveReader*, const char*, char*) { return 1; }

// What the window showed, sampled at four heights of the 320 × 240 window.
struct Shown {
    Rgb aboveBar, top, bottom, belowBar;
};
std::vector<Shown> shown;
int peakSound = 0;

Rgb PixelAt(int x, int y) {
    uint8_t p[3] = {0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, 240 - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

// The real player, with a look at the back buffer between drawing and showing.
class WatchedMovie : public MediaWindow {
public:
    explicit WatchedMovie(MovieWindow* m, bool mixes = true) : movie(m), mixesItself(mixes) {}
    ~WatchedMovie() override { delete movie; }
    int32_t Length() override { return movie->Length(); }
    int32_t Start() override { return movie->Start(); }
    int32_t Position() override { return movie->Position(); }
    int32_t Play() override { return movie->Play(); }
    void SeekToStart() override { movie->SeekToStart(); }
    void Stop() override { movie->Stop(); }
    void SetVolume(int32_t v) override { movie->SetVolume(v); }
    MediaRect SourceRect() override { return movie->SourceRect(); }
    void PutDestRect(const MediaRect& r) override { movie->PutDestRect(r); }
    void Present() override {
        movie->DrawFrame();
        shown.push_back({PixelAt(160, 20), PixelAt(160, 80), PixelAt(160, 160), PixelAt(160, 220)});
        if (engine.soundDevice && mixesItself) {
            std::vector<int16_t> out(2 * 64);
            engine.soundDevice->Mixer()->Mix(out.data(), 64);
            for (int16_t s : out) peakSound = std::max(peakSound, std::abs(static_cast<int>(s)));
        }
        movie->ShowFrame();
    }

    bool Ended() override { return movie->Ended(); }

private:
    MovieWindow* movie;
    bool mixesItself;
};

// The real player with its sound pulled in step with the clock, as the
// output device would; notes the clock at the last loud sound.
double mixedToMs = 0;
double lastSoundMs = -1;
class InStepMovie : public WatchedMovie {
public:
    explicit InStepMovie(MovieWindow* m) : WatchedMovie(m, false) {}
    void Present() override {
        const double now = clockMs;
        const int frames = static_cast<int>((now - mixedToMs) * SoundDevice::kRate / 1000);
        if (frames > 0) {
            std::vector<int16_t> out(2 * static_cast<size_t>(frames));
            engine.soundDevice->Mixer()->Mix(out.data(), frames);
            mixedToMs += frames * 1000.0 / SoundDevice::kRate;
            for (int16_t s : out)
                if (std::abs(static_cast<int>(s)) > 2000) lastSoundMs = now;
        }
        WatchedMovie::Present();
    }
};

MediaWindow* OpenWatched(const char* path, WindowHandle) {
    MovieWindow* movie = MovieWindow::Open(engine.renderer, engine.soundDevice->Mixer(), path);
    return movie ? new WatchedMovie(movie) : nullptr;
}

MediaWindow* OpenInStep(const char* path, WindowHandle) {
    MovieWindow* movie = MovieWindow::Open(engine.renderer, engine.soundDevice->Mixer(), path);
    return movie ? new InStepMovie(movie) : nullptr;
}

Rgb ToRgb(const avtest::Rgb& c) { return {c.r, c.g, c.b}; }

// The distinct pictures in the order they were shown (within the tolerance).
std::vector<Shown> Distinct(int tolerance) {
    std::vector<Shown> out;
    for (const Shown& s : shown) {
        if (out.empty() || !NearRgb(s.top, out.back().top, tolerance) ||
            !NearRgb(s.bottom, out.back().bottom, tolerance))
            out.push_back(s);
    }
    return out;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class MovieTest : public fixtures::GlWindowTest {
protected:
    void SetUp() override {
        GlWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        engine.renderer = renderer;
        renderer->SetFrameRate(1000);  // the movie clock is the test's; keep the pacing short
        engine.width = kWidth;
        engine.height = kHeight;
        ASSERT_EQ(device.CreateWithoutOutput(), 1);
        engine.soundDevice = &device;
        ResetMediaHooks();
        MediaHooks& hooks = GetMediaHooks();
        hooks.resolveMediaFile = AlwaysFound;
        hooks.timerMs = SteppingClock;
        hooks.typedCharPending = ScriptedKey;
        hooks.anyMouseButtonDown = NoClick;
        hooks.openMovieWindow = OpenWatched;
        clockMs = 0;
        keyScript.clear();
        keyCalls = 0;
        shown.clear();
        peakSound = 0;
    }
    void TearDown() override {
        if (engine.soundDevice) {
            EXPECT_EQ(device.Mixer()->FreeVoiceCount(), device.Mixer()->VoiceCapacity());
        }
        ResetMediaHooks();
        engine.renderer = nullptr;
        engine.soundDevice = nullptr;
        GlWindowTest::TearDown();
    }

    // A 64 × 32 movie of kFrames at 25 frames a second (200 ms) with 200 ms of sound.
    std::string MakeMovie(const std::string& name, const char* container, const char* video, const char* audio) {
        avtest::MediaSpec shape;
        shape.container = container;
        shape.videoCodec = video;
        shape.width = 64;
        shape.height = 32;
        shape.frames = kFrames;
        shape.audioCodec = audio;
        shape.audioMs = audio[0] ? 200 : 0;
        const std::string path = wavtest::TempDir() + name;
        std::string error;
        EXPECT_TRUE(avtest::WriteMedia(path, shape, &error)) << name << ": " << error;
        return path;
    }

    SoundDevice device;
};

TEST_F(MovieTest, PlaysToItsEndCentredWithEveryPictureInOrder) {
    struct Case {
        const char* name;
        const char* container;
        const char* video;
        const char* audio;
        int tolerance;  // the lossy coder changes colours a little
    } cases[] = {
        {"movie.mkv", "matroska", "ffv1", "pcm_s16le", 1},
        {"movie.avi", "avi", "mpeg4", "mp2", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        peakSound = 0;
        StrVal name(MakeMovie(c.name, c.container, c.video, c.audio).c_str());
        EXPECT_EQ(PlayMovieFile(name, false), 0);
        // 64 × 32 in 320 × 240: scaled by 5 to 320 × 160, 40 pixels from the top.
        const std::vector<Shown> seen = Distinct(c.tolerance);
        ASSERT_EQ(seen.size(), kFrames.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_TRUE(NearRgb(seen[i].aboveBar, {0, 0, 0}, 0)) << i;
            EXPECT_TRUE(NearRgb(seen[i].top, ToRgb(kFrames[i].top), c.tolerance)) << i;
            EXPECT_TRUE(NearRgb(seen[i].bottom, ToRgb(kFrames[i].bottom), c.tolerance)) << i;
            EXPECT_TRUE(NearRgb(seen[i].belowBar, {0, 0, 0}, 0)) << i;
        }
        // Played to its end by the clock (4 ms a reading), not cut short.
        EXPECT_GE(clockMs, 200);
        EXPECT_GT(peakSound, 4000);  // its sound went through the mixer
        clockMs = 0;
    }
}

TEST_F(MovieTest, LoopMovieStartsAgainUntilAKey) {
    StrVal name(MakeMovie("loop.mkv", "matroska", "ffv1", "").c_str());
    keyScript.assign(120, false);
    keyScript.push_back(true);
    EXPECT_EQ(PlayMovieFile(name, true), 0);
    EXPECT_EQ(keyCalls, keyScript.size());
    const std::vector<Shown> seen = Distinct(1);
    ASSERT_GT(seen.size(), 2 * kFrames.size());
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_TRUE(NearRgb(seen[i].top, ToRgb(kFrames[i % kFrames.size()].top), 1)) << i;
}

TEST_F(MovieTest, BrokenFilesAnswer3AndCutFilesPlayWhatDecodes) {
    const std::string good = MakeMovie("whole.mkv", "matroska", "ffv1", "pcm_s16le");
    const std::vector<uint8_t> bytes = ReadBytes(good);
    ASSERT_GT(bytes.size(), 400u);
    const struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int answer;
    } cases[] = {
        {"empty.mkv", {}, 3},
        {"noise.avi", std::vector<uint8_t>(5000, 0xA5), 3},
        {"header.mkv", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 100), 3},
        {"cut.mkv", std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() * 2 / 3), 0},
    };
    for (const Case& c : cases) {
        shown.clear();
        StrVal name(wavtest::WriteFile(c.name, c.bytes).c_str());
        EXPECT_EQ(PlayMovieFile(name, false), c.answer) << c.name;
        if (c.answer != 0) continue;
        // The pictures that are there, in order; the movie still ends.
        const std::vector<Shown> seen = Distinct(1);
        ASSERT_FALSE(seen.empty()) << c.name;
        EXPECT_LT(seen.size(), kFrames.size()) << c.name;
        for (size_t i = 0; i < seen.size(); ++i)
            EXPECT_TRUE(NearRgb(seen[i].top, ToRgb(kFrames[i].top), 1)) << c.name << " " << i;
    }
}

// A movie ends with its last picture and its last decoded sound, whatever
// length its header states: a download cut short keeps the header of the
// whole, and a header may state any length.
TEST_F(MovieTest, EndsWithItsLastDecodedSound) {
    avtest::MediaSpec shape;
    shape.container = "matroska";
    shape.videoCodec = "ffv1";
    shape.frames.assign(250, Frame{kRed, kBlue});  // 10 s
    shape.audioCodec = "pcm_s16le";
    shape.audioMs = 10000;
    std::string error;
    ASSERT_TRUE(avtest::WriteMedia(wavtest::TempDir() + "ten.mkv", shape, &error)) << error;
    std::vector<uint8_t> cut = ReadBytes(wavtest::TempDir() + "ten.mkv");
    cut.resize(cut.size() * 7 / 100);
    shape.frames.resize(25);  // 1 s
    shape.audioMs = 1000;
    ASSERT_TRUE(avtest::WriteMedia(wavtest::TempDir() + "one.mkv", shape, &error)) << error;
    std::vector<uint8_t> huge = ReadBytes(wavtest::TempDir() + "one.mkv");
    ASSERT_TRUE(avtest::StateMatroskaDuration(&huge, 1e12));

    GetMediaHooks().openMovieWindow = OpenInStep;
    const struct Case {
        const char* name;
        const std::vector<uint8_t>& bytes;
        double soundMs;  // about
    } cases[] = {{"cut.mkv", cut, 700}, {"huge.mkv", huge, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clockMs = 0;
        mixedToMs = 0;
        lastSoundMs = -1;
        // A key far beyond the sound's end stops a movie that would not end.
        keyScript.assign(20000, false);
        keyScript.push_back(true);
        keyCalls = 0;
        StrVal name(wavtest::WriteFile(c.name, c.bytes).c_str());
        EXPECT_EQ(PlayMovieFile(name, false), 0);
        EXPECT_LT(keyCalls, keyScript.size());
        EXPECT_GT(lastSoundMs, c.soundMs * 0.7);
        EXPECT_LT(lastSoundMs, c.soundMs * 1.3);
        EXPECT_LE(clockMs - lastSoundMs, 100);
    }
}

// A movie whose header states pictures beyond the pixel budget of pictures
// is refused before any of it is decoded, sound track and all. The file is a
// small movie whose stated size is raised afterwards (the run-length coder
// decodes its lines into a picture of whatever size the header gives).
TEST_F(MovieTest, PicturesBeyondThePixelBudgetAreRefused) {
    avtest::MediaSpec shape;
    shape.container = "mov";
    shape.videoCodec = "qtrle";
    shape.width = 64;
    shape.height = 32;
    shape.frames = kFrames;
    shape.audioCodec = "pcm_s16le";
    shape.audioMs = 200;
    std::string error;
    ASSERT_TRUE(avtest::WriteMedia(wavtest::TempDir() + "small.mov", shape, &error)) << error;
    std::vector<uint8_t> bytes = ReadBytes(wavtest::TempDir() + "small.mov");
    // The picture size of the sample description: 16-bit width and height, 44 bytes after its tag.
    const std::string tag = "stsd";
    const auto at = std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end());
    ASSERT_LT(at + 48, bytes.end());
    const size_t sizeAt = static_cast<size_t>(at - bytes.begin()) + 44;
    ASSERT_EQ(bytes[sizeAt] << 8 | bytes[sizeAt + 1], 64);
    ASSERT_EQ(bytes[sizeAt + 2] << 8 | bytes[sizeAt + 3], 32);

    const struct Case {
        int width, height;
        int answer;
    } cases[] = {
        {8016, 8000, 3},   // 64,128,000 pixels: just beyond the budget
        {16384, 3907, 3},  // sides within the largest picture side, pixels beyond
        {64, 32, 0},       // the movie as made plays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        ASSERT_EQ(int64_t{c.width} * c.height > kMaxPicturePixels, c.answer == 3);
        bytes[sizeAt] = static_cast<uint8_t>(c.width >> 8);
        bytes[sizeAt + 1] = static_cast<uint8_t>(c.width);
        bytes[sizeAt + 2] = static_cast<uint8_t>(c.height >> 8);
        bytes[sizeAt + 3] = static_cast<uint8_t>(c.height);
        shown.clear();
        peakSound = 0;
        clockMs = 0;
        StrVal name(wavtest::WriteFile("stated.mov", bytes).c_str());
        EXPECT_EQ(PlayMovieFile(name, false), c.answer);
        EXPECT_EQ(shown.empty(), c.answer == 3);
        EXPECT_EQ(peakSound == 0, c.answer == 3);
    }
}

TEST_F(MovieTest, SoundOnlyFilePlaysOverABlackWindow) {
    avtest::MediaSpec shape;
    shape.container = "ogg";
    shape.videoCodec.clear();
    shape.audioCodec = "libvorbis";
    shape.audioMs = 300;
    const std::string path = wavtest::TempDir() + "sound.ogg";
    std::string error;
    ASSERT_TRUE(avtest::WriteMedia(path, shape, &error)) << error;
    StrVal name(path.c_str());
    EXPECT_EQ(PlayMovieFile(name, false), 0);
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(NearRgb(shown.back().top, {0, 0, 0}, 0));
    EXPECT_GT(peakSound, 4000);
    EXPECT_GE(clockMs, 280);
}

}  // namespace
