// Music looping by the engine clock, the music volume, and the movie player,
// over a recording media window and a clock the test sets; then WAV music on
// a real mixer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "media/commands/music_commands.h"
#include "media/desktop/media_hooks.h"
#include "media/desktop/media_window.h"
#include "media/desktop/music.h"
#include "media/desktop/music_window.h"
#include "media/desktop/sound_device.h"
#include "media/desktop/sound_mixer.h"
#include "media/tests/memory_probe.h"
#include "media/tests/wav_builder.h"
#include "runtime/engine_state.h"
#include "runtime/errors.h"

using namespace wavtest;

namespace {

double clockMs = 0;
std::vector<std::string> calls;
int32_t fakeLength = 200;
MediaRect fakeSource;
int32_t fakePosition = 0;
int openWindows = 0;
bool failOpen = false;

// A music piece has run out once fakeRanOut says so; a movie goes by its
// length and position.
bool fakeRanOut = true;

class RecordingWindow : public MediaWindow {
public:
    explicit RecordingWindow(bool isMusic) : music(isMusic) { ++openWindows; }
    ~RecordingWindow() override {
        calls.push_back("close");
        --openWindows;
    }
    int32_t Length() override { return fakeLength; }
    int32_t Start() override { return 0; }
    int32_t Position() override { return fakePosition; }
    int32_t Play() override {
        calls.push_back("play");
        return 0;
    }
    void SeekToStart() override { calls.push_back("seek"); }
    void Stop() override { calls.push_back("stop"); }
    void SetVolume(int32_t v) override { calls.push_back("volume " + std::to_string(v)); }
    MediaRect SourceRect() override { return fakeSource; }
    void PutDestRect(const MediaRect& r) override {
        calls.push_back("dest " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                        std::to_string(r.right) + "," + std::to_string(r.bottom));
    }
    void Present() override { fakePosition += 40; }
    bool Ended() override { return music ? fakeRanOut : MediaWindow::Ended(); }

private:
    bool music;
};

// Scripted input: what typedCharPending answers call by call.
std::vector<bool> keyScript;
size_t keyCalls = 0;
bool ScriptedKey() { return keyCalls < keyScript.size() ? keyScript[keyCalls++] : false; }
bool NoClick() { return false; }

int AlwaysFound(ArchiveReader*, const char*, char*) { return 1; }
int NeverFound(ArchiveReader*, const char*, char*) { return 0; }
double TestClock() { return clockMs; }
MediaWindow* OpenRecording(const char*) { return failOpen ? nullptr : new RecordingWindow(true); }
MediaWindow* OpenMovie(const char*, WindowHandle) { return failOpen ? nullptr : new RecordingWindow(false); }
void Client640x480(int32_t* w, int32_t* h) {
    *w = 640;
    *h = 480;
}

struct EndRequested {};
void ThrowOnEnd() { throw EndRequested(); }

class MusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMediaHooks();
        MediaHooks& hooks = GetMediaHooks();
        hooks.resolveMediaFile = AlwaysFound;
        hooks.timerMs = TestClock;
        hooks.openMusicWindow = OpenRecording;
        hooks.openMovieWindow = OpenMovie;
        hooks.typedCharPending = ScriptedKey;
        hooks.anyMouseButtonDown = NoClick;
        hooks.clientSize = Client640x480;
        clockMs = 1000;
        calls.clear();
        fakeLength = 200;
        fakeSource = MediaRect{0, 0, 320, 200};
        fakePosition = 0;
        failOpen = false;
        fakeRanOut = true;
        keyScript.clear();
        keyCalls = 0;
        engine.musicVolume = -1;
        engine.musicEndTime = 0;
        engine.musicWindow = 0;
    }
    void TearDown() override {
        StopMusic();
        EXPECT_EQ(openWindows, 0);
    }
};

TEST_F(MusicTest, ShortPieceRestartsEvery500Ms) {
    PlayMusic(StrVal("song.wav"));
    EXPECT_EQ(calls, (std::vector<std::string>{"seek", "play", "volume 1000"}));
    EXPECT_EQ(engine.musicEndTime, 1500);
    calls.clear();
    clockMs = 1499;
    RunMusicCheck();
    EXPECT_TRUE(calls.empty());
    clockMs = 1500;
    RunMusicCheck();
    EXPECT_EQ(calls, (std::vector<std::string>{"play", "seek", "play"}));
    EXPECT_EQ(engine.musicEndTime, 2000);
}

// The restart follows the sound: a piece still playing past its stated end
// goes on, and one that ran out early restarts by the length it learned
// (never sooner than 500 ms after its start).
TEST_F(MusicTest, RestartFollowsTheSoundNotTheStatedLength) {
    fakeLength = 1000;
    fakeRanOut = false;
    PlayMusic(StrVal("song.wav"));
    EXPECT_EQ(engine.musicEndTime, 2000);
    calls.clear();
    clockMs = 2000;
    RunMusicCheck();
    EXPECT_TRUE(calls.empty());  // still playing
    EXPECT_EQ(engine.musicEndTime, 2500);
    clockMs = 2600;
    fakeRanOut = true;
    fakeLength = 1550;  // what really played
    RunMusicCheck();
    EXPECT_EQ(calls, (std::vector<std::string>{"play", "seek", "play"}));
    EXPECT_EQ(engine.musicEndTime, 2600 + 1550);

    const struct Case {
        int32_t learned;
        double restartsAt;
    } cases[] = {{700, 5300}, {100, 5100}, {0, 5100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.learned);
        fakeLength = 10000;
        fakeRanOut = false;
        clockMs = 4600;
        PlayMusic(StrVal("song.wav"));
        EXPECT_EQ(engine.musicEndTime, 14600);
        fakeRanOut = true;
        fakeLength = c.learned;
        calls.clear();
        clockMs = c.restartsAt - 1;
        RunMusicCheck();
        EXPECT_TRUE(calls.empty());
        clockMs = c.restartsAt;
        RunMusicCheck();
        EXPECT_EQ(calls, (std::vector<std::string>{"play", "seek", "play"}));
    }
}

TEST_F(MusicTest, LongPieceEndsByItsLength) {
    fakeLength = 1234;
    PlayMusic(StrVal("song.wav"));
    EXPECT_EQ(engine.musicEndTime, 2234);
}

TEST_F(MusicTest, VolumeIsSentOnlyOnChangeAndOnlyToAWindow) {
    PlayMusic(StrVal("song.wav"));
    calls.clear();
    SetMusicVolume(0.5);
    SetMusicVolume(0.5);
    EXPECT_EQ(calls, (std::vector<std::string>{"volume 500"}));
    StopMusic();
    calls.clear();
    SetMusicVolume(0.5);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(engine.musicVolume, 0.5);
    // A new piece always starts at full volume.
    PlayMusic(StrVal("song.wav"));
    EXPECT_EQ(calls.back(), "volume 1000");
    EXPECT_EQ(engine.musicVolume, 1.0);
}

TEST_F(MusicTest, StopAndShutdownCloseTheWindow) {
    PlayMusic(StrVal("song.wav"));
    calls.clear();
    ShutdownMusic();
    EXPECT_EQ(calls, (std::vector<std::string>{"stop", "close"}));
    EXPECT_EQ(engine.musicWindow, 0u);
    EXPECT_EQ(engine.musicEndTime, 0);
    EXPECT_EQ(engine.musicVolume, -1);
    clockMs = 1e9;
    RunMusicCheck();  // nothing to restart
}

TEST_F(MusicTest, MissingOrUnplayableFileSetsNoEndTime) {
    PlayMusic(StrVal("song.wav"));
    GetMediaHooks().resolveMediaFile = NeverFound;
    PlayMusic(StrVal("gone.wav"));
    EXPECT_EQ(engine.musicWindow, 0u);  // the old piece was stopped
    EXPECT_EQ(engine.musicEndTime, 0);
    GetMediaHooks().resolveMediaFile = AlwaysFound;
    failOpen = true;
    PlayMusic(StrVal("broken.wav"));
    EXPECT_EQ(engine.musicEndTime, 0);
    EXPECT_EQ(engine.musicVolume, 1.0);
}

TEST_F(MusicTest, PointerStateSurvivesPlayMusic) {
    MediaHooks& hooks = GetMediaHooks();
    for (bool visible : {false, true}) {
        hooks.showMousePointer(visible);
        engine.paused = 1;
        PlayMusic(StrVal("song.wav"));
        EXPECT_EQ(hooks.pointerVisible(), visible);
        EXPECT_EQ(engine.paused, 0);
    }
}

TEST_F(MusicTest, MovieIsScaledToFitAndCentred) {
    struct Case {
        MediaRect source;
        const char* dest;
    } cases[] = {
        {{0, 0, 320, 200}, "dest 0,40,640,440"},
        {{0, 0, 100, 300}, "dest 240,0,400,480"},
        {{0, 0, 0, 0}, "dest 0,0,640,480"},  // no picture: the whole area
    };
    for (const Case& c : cases) {
        calls.clear();
        fakeSource = c.source;
        fakePosition = 0;
        StrVal name("movie.avi");
        EXPECT_EQ(PlayMovieFile(name, false), 0);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0], c.dest);
        EXPECT_EQ(calls.back(), "close");
    }
}

TEST_F(MusicTest, HeldKeyDoesNotStopTheMovieButANewPressDoes) {
    fakeLength = 100000;
    // Held for 3 checks, released for 5 loop passes, then pressed again.
    keyScript = {true, true, true, false, false, false, false, false, false, true};
    StrVal name("movie.avi");
    EXPECT_EQ(PlayMovieFile(name, false), 0);
    EXPECT_EQ(keyCalls, keyScript.size());
    EXPECT_EQ(fakePosition, 5 * 40);
}

TEST_F(MusicTest, MovieLoopsUntilAKeyAndKeepsMusicGoing) {
    PlayMusic(StrVal("song.wav"));
    fakeLength = 100;
    keyScript.assign(40, false);
    keyScript.push_back(true);
    calls.clear();
    clockMs = 5000;  // music due for a restart during the movie
    StrVal name("movie.avi");
    EXPECT_EQ(PlayMovieFile(name, true), 0);
    int seeks = 0;
    for (const std::string& call : calls) seeks += call == "seek";
    EXPECT_GE(seeks, 10);  // the movie restarted many times, the music once
    EXPECT_EQ(engine.musicEndTime, 5500);
}

TEST_F(MusicTest, MovieAnswers3WithoutFileOrWindow) {
    StrVal name("movie.avi");
    failOpen = true;
    EXPECT_EQ(PlayMovieFile(name, false), 3);
    failOpen = false;
    GetMediaHooks().resolveMediaFile = NeverFound;
    EXPECT_EQ(PlayMovieFile(name, false), 3);
    // The default player draws into the engine's renderer; there is none here.
    ResetMediaHooks();
    GetMediaHooks().resolveMediaFile = AlwaysFound;
    EXPECT_EQ(PlayMovieFile(name, false), 3);
}

TEST_F(MusicTest, CloseRequestDuringAMovieEndsTheProgram) {
    fakeLength = 100000;
    GetMediaHooks().dispatchPendingMessages = [] { return false; };
    SetProgramEndHandler(ThrowOnEnd);
    StrVal name("movie.avi");
    EXPECT_THROW(PlayMovieFile(name, false), EndRequested);
    SetProgramEndHandler(nullptr);
}

// The engine's sound output, pulled by the test, with the test's clock.
void UseTestDevice(SoundDevice& device) {
    ResetMediaHooks();
    clockMs = 0;
    GetMediaHooks().timerMs = TestClock;
    engine.soundDevice = device.CreateWithoutOutput() == 1 ? &device : nullptr;
}

TEST(MusicWave, GeneratedPieceLoopsThroughTheMusicCheck) {
    SoundDevice device;
    UseTestDevice(device);
    ASSERT_TRUE(engine.soundDevice);
    // 200 ms of 44.1 kHz stereo: the player converts it to the output rate.
    WavSpec layout;
    layout.channels = 2;
    layout.rate = 44100;
    const std::string path = WriteFile("music.wav", MakeWav(layout, ConstantPcm16(8000, 8820 * 2)));
    PlayMusic(StrVal(path.c_str()));
    ASSERT_NE(engine.musicWindow, 0u);
    auto* window = reinterpret_cast<MediaWindow*>(engine.musicWindow);
    EXPECT_EQ(window->Length(), 200);
    EXPECT_EQ(engine.musicEndTime, 500);
    std::vector<int16_t> out(2 * 4410);
    device.Mixer()->Mix(out.data(), 2205);  // 100 ms
    EXPECT_EQ(out[0], 8000);
    EXPECT_EQ(window->Position(), 100);
    SetMusicVolume(0.25);
    device.Mixer()->Mix(out.data(), 4410);  // plays out
    EXPECT_EQ(out[0], 2000);
    EXPECT_EQ(out[2 * 2205], 0);  // silent after its end
    clockMs = 500;
    RunMusicCheck();
    EXPECT_EQ(engine.musicEndTime, 1000);
    device.Mixer()->Mix(out.data(), 10);
    EXPECT_EQ(out[0], 2000);  // playing again from the start, volume kept
    StopMusic();
    EXPECT_EQ(device.Mixer()->FreeVoiceCount(), device.Mixer()->VoiceCapacity());
    engine.soundDevice = nullptr;
}

TEST(MusicWave, UndecodableFilesOpenNoWindow) {
    SoundDevice device;
    ASSERT_EQ(device.CreateWithoutOutput(), 1);
    WavSpec badFormat;
    badFormat.formatTag = 0x1234;  // a format nothing decodes
    const std::string paths[] = {
        WriteFile("unknown.wav", MakeWav(badFormat, std::vector<uint8_t>(64, 0))),
        WriteFile("noise.ogg", std::vector<uint8_t>(300, 0x4F)),
        TempDir() + "absent.wav",
    };
    for (const std::string& path : paths) {
        EXPECT_EQ(OpenMusicWindow(device.Mixer(), path.c_str()), nullptr) << path;
    }
}

// An hour of 8 kHz mono: one second of 8000 at the start, one of -8000 at
// the end and silence between, which the file system stores as a hole.
std::string WriteHourLongPiece() {
    constexpr uint32_t kRate = 8000;
    constexpr uint32_t kFrames = 3600 * kRate;
    WavSpec layout;
    layout.rate = kRate;
    layout.dataSizeField = int64_t{kFrames} * 2;
    const std::vector<uint8_t> start = MakeWav(layout, ConstantPcm16(8000, kRate));
    const std::string path = WriteFile("hour.wav", start);
    const size_t header = start.size() - size_t{kRate} * 2;
    const std::vector<uint8_t> tail = ConstantPcm16(-8000, kRate);
    const int fd = open(path.c_str(), O_WRONLY);
    const bool written = fd >= 0 && ftruncate(fd, static_cast<off_t>(header + size_t{kFrames} * 2)) == 0 &&
                         pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(header + size_t{kFrames - kRate} * 2)) ==
                             static_cast<ssize_t>(tail.size());
    if (fd >= 0) close(fd);
    EXPECT_TRUE(written);
    return path;
}

TEST(MusicWave, HourLongPieceStartsAtOnceAndStreamsInLittleMemory) {
    SoundDevice device;
    UseTestDevice(device);
    ASSERT_TRUE(engine.soundDevice);
    const std::string path = WriteHourLongPiece();

    // Decoded whole it would take 317 MB at the output rate.
    const int64_t before = memprobe::ResidentKb();
    PlayMusic(StrVal(path.c_str()));
    ASSERT_NE(engine.musicWindow, 0u);
    auto* window = reinterpret_cast<MediaWindow*>(engine.musicWindow);
    EXPECT_EQ(window->Length(), 3600 * 1000);
    EXPECT_EQ(engine.musicEndTime, 3600 * 1000);

    SoundMixer& mixer = *device.Mixer();
    std::vector<int16_t> out(2 * SoundDevice::kRate);
    for (int second = 0; second < 3; ++second) mixer.Mix(out.data(), SoundDevice::kRate);
    EXPECT_EQ(window->Position(), 3000);
    EXPECT_EQ(out[0], 0);  // past the first second: the silence
    if (before > 0) {
        EXPECT_LT(memprobe::ResidentKb() - before, 16 * 1024);
    }

    // From the start again, as the music check restarts it.
    window->SeekToStart();
    window->Play();
    mixer.Mix(out.data(), 100);
    EXPECT_EQ(out[100], 8000);
    // Far into the piece, as a movie's sound follows its pictures: the last
    // second is there, read from the end of the file.
    window->Stop();
    mixer.SetPosition(0, static_cast<uint32_t>(3599.5 * SoundDevice::kRate));
    window->Play();
    mixer.Mix(out.data(), 100);
    EXPECT_EQ(out[0], -8000);
    EXPECT_EQ(window->Position(), 3599504);  // 100 frames on

    StopMusic();
    EXPECT_EQ(mixer.FreeVoiceCount(), mixer.VoiceCapacity());
    engine.soundDevice = nullptr;
}

}  // namespace
