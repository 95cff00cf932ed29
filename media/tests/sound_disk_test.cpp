// The whole path to the output: SDL's disk driver writes every mixed sample
// to a file, and the test reads back what was played.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "media/commands/sound_commands.h"
#include "media/desktop/media_hooks.h"
#include "media/desktop/sound_device.h"
#include "media/desktop/sound_mixer.h"
#include "media/desktop/sound_slot.h"
#include "media/tests/wav_builder.h"
#include "media/wav_file.h"
#include "platform/testing/saved_environment.h"
#include "platform/testing/wait_limits.h"
#include "runtime/engine_state.h"

using namespace wavtest;

namespace {

struct SoundRun {
    size_t start = 0;
    size_t frames = 0;
    int left = 0;   // first frame of the run
    int right = 0;
};

// Stretches of non-silent frames in interleaved stereo output.
std::vector<SoundRun> NonSilentRuns(const std::vector<int16_t>& samples) {
    std::vector<SoundRun> runs;
    bool inRun = false;
    for (size_t f = 0; f * 2 + 1 < samples.size(); ++f) {
        const bool loud = samples[f * 2] != 0 || samples[f * 2 + 1] != 0;
        if (loud && !inRun) runs.push_back({f, 0, samples[f * 2], samples[f * 2 + 1]});
        if (loud) ++runs.back().frames;
        inRun = loud;
    }
    return runs;
}

// The output device's thread plays the sound to its end.
bool WaitUntilSilent(double channel) {
    return host::WaitUntil([channel] { return IsSoundPlaying(channel) == 0; }, host::kHappensWithinMs, 5);
}

TEST(SoundDiskOutput, PlayedLevelsBusyVoiceAndStopReachTheOutput) {
    const std::string output = TempDir() + "played.raw";
    const host::SavedEnvironment environment{"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE"};
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    ResetMediaHooks();
    auto* device = new SoundDevice;
    ASSERT_EQ(device->CreateSoundDevice(0), 1);
    engine.soundDevice = device;
    engine.soundSlots = new SoundSlot[256];
    const std::string effect = WriteFile("disk.wav", MakeWav(WavSpec(), ConstantPcm16(16000, 2205)));
    StrVal name(effect.c_str());
    ASSERT_EQ(LoadSound(name, 0, 1), 1.0);
    constexpr uint32_t kLongFrames = 10 * 22050;
    const std::string longEffect = WriteFile("long.wav", MakeWav(WavSpec(), ConstantPcm16(16000, kLongFrames)));
    StrVal longName(longEffect.c_str());
    ASSERT_EQ(LoadSound(longName, 1, 1), 1.0);

    usleep(30000);
    ASSERT_EQ(PlaySoundEffect(0, 0, 1), 0.0);
    EXPECT_EQ(PlaySoundEffect(0, 0, 1), -1.0);  // busy: not restarted
    ASSERT_TRUE(WaitUntilSilent(0));
    usleep(20000);
    ASSERT_EQ(PlaySoundEffect(0, -1, 0.5), 0.0);  // -50 dB, left only
    ASSERT_TRUE(WaitUntilSilent(0));
    usleep(20000);
    // A long sound, stopped once the device has begun to play it.
    ASSERT_EQ(PlaySoundEffect(1, 0, 1), 256.0);
    const int voice = engine.soundSlots[1].MixerVoice(0);
    ASSERT_TRUE(host::WaitUntil([&] { return device->Mixer()->Position(voice) > 0; }, host::kHappensWithinMs, 1));
    StopAllSounds();
    usleep(40000);

    delete[] engine.soundSlots;
    engine.soundSlots = nullptr;
    delete device;
    engine.soundDevice = nullptr;

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(output, &bytes));
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    const std::vector<SoundRun> runs = NonSilentRuns(samples);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].frames, 2205u);  // played once, whole
    EXPECT_EQ(runs[0].left, 16000);
    EXPECT_EQ(runs[0].right, 16000);
    EXPECT_EQ(runs[1].frames, 2205u);
    EXPECT_NEAR(runs[1].left, 16000 * 0.00316, 1.0);
    EXPECT_EQ(runs[1].right, 0);
    EXPECT_LT(runs[2].frames, kLongFrames);  // cut short by the stop
    EXPECT_GT(runs[2].frames, 0u);
}

}  // namespace
