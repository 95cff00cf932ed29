// Sound effect commands over a device whose mixer the test pulls itself, so
// voice states and mixed levels are exact.
#include <gtest/gtest.h>

#include <cmath>

#include "media/commands/sound_commands.h"
#include "media/desktop/media_hooks.h"
#include "media/desktop/sound_device.h"
#include "media/desktop/sound_mixer.h"
#include "media/desktop/sound_slot.h"
#include "media/tests/wav_builder.h"
#include "runtime/engine_state.h"

using namespace wavtest;

namespace {

// Two voices at this level sum to 32000, which still fits in 16 bits; four sum to 64000 and clip.
constexpr int16_t kLevel = 16000;

class SoundSlotTest : public ::testing::Test {
protected:
    // The device has no output, so only Pull moves the mixer; the 256 sound slots are installed
    // into the engine globals here and freed in TearDown.
    void SetUp() override {
        ResetMediaHooks();
        device = new SoundDevice;
        ASSERT_EQ(device->CreateWithoutOutput(), 1);
        engine.soundDevice = device;
        engine.soundSlots = new SoundSlot[256];
        // 100 ms of one constant level: every mixed frame shows the gains.
        effect = WriteFile("effect.wav", MakeWav(WavSpec(), ConstantPcm16(kLevel, 2205)));
    }
    void TearDown() override {
        delete[] engine.soundSlots;
        engine.soundSlots = nullptr;
        delete device;
        engine.soundDevice = nullptr;
    }
    // Wraps the path in StrVal, the string type LoadSound takes.
    double Load(const std::string& path, double slot, double voices) {
        StrVal name(path.c_str());
        return LoadSound(name, slot, voices);
    }
    // Mixes `frames` and answers the first frame's left and right samples.
    std::pair<int, int> Pull(int frames) {
        // Stereo output is interleaved, so frames*2 zeroed samples are allocated, and out[0] and
        // out[1] are the first frame's left and right.
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2, 0);
        device->Mixer()->Mix(out.data(), frames);
        return {out[0], out[1]};
    }

    SoundDevice* device = nullptr;
    std::string effect;
};

TEST_F(SoundSlotTest, SlotAboveTheCommandRangeIsSlot127) {
    // Slot 200 is stored in slot 127, and the channel number is slot × 256 + voice, 127 × 256 =
    // 32512 here.
    ASSERT_EQ(Load(effect, 200, 1), 1.0);
    EXPECT_EQ(engine.soundSlots[127].VoiceCount(), 1);
    EXPECT_EQ(PlaySoundEffect(200, 0, 1), 127 * 256 + 0);
    EXPECT_EQ(IsSoundPlaying(127 * 256), 1.0);
}

TEST_F(SoundSlotTest, VolumeAndPanSetTheLevelsInHundredthsOfDecibels) {
    ASSERT_EQ(Load(effect, 1, 1), 1.0);
    struct Case {
        // The cases fit a volume v giving (v − 1) × 10000 hundredths of a decibel, a pan p taking
        // |p| × 10000 more off the opposite side, and a gain of 10^(value/2000). For example, pan
        // −0.25 with volume 0.9 gives left −1000 and right −3500.
        double pan, volume, left, right;
    } cases[] = {
        {0, 1, 1, 1},
        {0, 1.7, 1, 1},  // clamped to full level
        {0, 0.5, std::pow(10.0, -5000 / 2000.0), std::pow(10.0, -5000 / 2000.0)},
        {0, -1, 0, 0},   // -10000: silent
        {-1, 1, 1, 0},   // full left: the right side is silent
        {0.5, 1, std::pow(10.0, -5000 / 2000.0), 1},
        {-0.25, 0.9, std::pow(10.0, -1000 / 2000.0), std::pow(10.0, -3500 / 2000.0)},
        {std::nan(""), std::nan(""), 0, 0},  // not numbers: centred and silent
    };
    for (const Case& c : cases) {
        // Stopping first frees the single voice, so each play answers its channel instead of −1
        // for busy.
        StopAllSounds();
        ASSERT_EQ(PlaySoundEffect(1, c.pan, c.volume), 256.0);
        const auto [left, right] = Pull(64);
        EXPECT_NEAR(left, kLevel * c.left, 2.0) << "pan " << c.pan << " volume " << c.volume;
        EXPECT_NEAR(right, kLevel * c.right, 2.0) << "pan " << c.pan << " volume " << c.volume;
    }
}

TEST_F(SoundSlotTest, BusyOneVoiceSlotDoesNotRestart) {
    ASSERT_EQ(Load(effect, 0, 1), 1.0);
    ASSERT_EQ(PlaySoundEffect(0, 0, 1), 0.0);
    // This plays 1000 of the sound's 2205 frames.
    Pull(1000);
    EXPECT_EQ(PlaySoundEffect(0, 0, 1), -1.0);
    // Still where it was: it was not restarted.
    EXPECT_EQ(device->Mixer()->Position(engine.soundSlots[0].MixerVoice(0)), 1000u);
    // 1000 + 1205 = 2205 frames reaches the sound's end exactly.
    Pull(1205);  // played through: stops and rewinds
    EXPECT_EQ(IsSoundPlaying(0), 0.0);
    EXPECT_EQ(PlaySoundEffect(0, 0, 1), 0.0);
}

TEST_F(SoundSlotTest, FourVoicesRotateAndTheFifthPlayCutsTheOldest) {
    ASSERT_EQ(Load(effect, 2, 4), 1.0);
    // Each play takes the next voice, and 100 frames are pulled between plays, so voice 0 stands
    // at 400 when the fifth play takes it back.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(PlaySoundEffect(2, 0, 1), 2 * 256 + i);
        Pull(100);
    }
    const int voice0 = engine.soundSlots[2].MixerVoice(0);
    EXPECT_EQ(device->Mixer()->Position(voice0), 400u);
    EXPECT_EQ(PlaySoundEffect(2, 0, 1), 2 * 256 + 0);
    EXPECT_EQ(device->Mixer()->Position(voice0), 0u);  // restarted from its start
    for (int i = 0; i < 4; ++i) EXPECT_EQ(IsSoundPlaying(2 * 256 + i), 1.0) << i;
    // Four voices of one level add up (clipped at the sample range).
    EXPECT_EQ(Pull(1).first, 32767);
}

TEST_F(SoundSlotTest, AFreeVoiceIsReusedAtOnce) {
    ASSERT_EQ(Load(effect, 3, 2), 1.0);
    EXPECT_EQ(PlaySoundEffect(3, 0, 1), 3 * 256 + 0);
    Pull(2205);
    // After all 2205 frames voice 0 has finished, so the next play takes voice 0 again rather than
    // voice 1.
    EXPECT_EQ(PlaySoundEffect(3, 0, 1), 3 * 256 + 0);
}

TEST_F(SoundSlotTest, ChannelQueriesOutsideTheSlot) {
    ASSERT_EQ(Load(effect, 1, 2), 1.0);
    ASSERT_EQ(PlaySoundEffect(1, 0, 1), 256.0);
    EXPECT_EQ(IsSoundPlaying(256), 1.0);
    // Channel 257 is voice 1 of slot 1; it is loaded but not playing.
    EXPECT_EQ(IsSoundPlaying(257), 0.0);
    EXPECT_EQ(IsSoundPlaying(256 + 3), 0.0);  // beyond the slot's 2 voices
    EXPECT_EQ(IsSoundPlaying(-1), 0.0);
    EXPECT_EQ(IsSoundPlaying(256 * 256), 0.0);  // beyond the table
    EXPECT_EQ(IsSoundPlaying(1e12), 0.0);
}

TEST_F(SoundSlotTest, NegativeSlotsAreOutsideTheTable) {
    EXPECT_EQ(Load(effect, -1, 1), 0.0);
    EXPECT_EQ(PlaySoundEffect(-1, 0, 1), -1.0);
    EXPECT_EQ(PlaySoundEffect(std::nan(""), 0, 1), -1.0);  // not a slot number
    EXPECT_EQ(PlaySoundEffect(-1e12, 0, 1), -1.0);
}

TEST_F(SoundSlotTest, VoiceCountsAreClamped) {
    // Voice counts are clamped to the range 1..4.
    ASSERT_EQ(Load(effect, 4, 0), 1.0);
    EXPECT_EQ(engine.soundSlots[4].VoiceCount(), 1);
    ASSERT_EQ(Load(effect, 4, 9), 1.0);
    EXPECT_EQ(engine.soundSlots[4].VoiceCount(), 4);
    // The reload released the first load's voice: 4 in use now.
    EXPECT_EQ(device->Mixer()->FreeVoiceCount(), device->Mixer()->VoiceCapacity() - 4);
}

TEST_F(SoundSlotTest, StopSilencesAndRewinds) {
    ASSERT_EQ(Load(effect, 5, 2), 1.0);
    PlaySoundEffect(5, 0, 1);
    PlaySoundEffect(5, 0, 1);
    EXPECT_EQ(Pull(10).first, 32000);
    StopAllSounds();
    EXPECT_EQ(Pull(10).first, 0);
    EXPECT_EQ(IsSoundPlaying(5 * 256), 0.0);
    EXPECT_EQ(device->Mixer()->Position(engine.soundSlots[5].MixerVoice(1)), 0u);
}

TEST_F(SoundSlotTest, BrokenFilesLeaveTheSlotEmpty) {
    WavSpec fmt18;
    fmt18.fmtSize = 18;
    WavSpec longData;
    longData.dataSizeField = 100000;
    WavSpec adpcm;
    adpcm.formatTag = 2;
    adpcm.bits = 4;
    adpcm.blockAlign = 256;
    const std::string bad[] = {
        WriteFile("fmt18.wav", MakeWav(fmt18, ConstantPcm16(1, 10))),
        WriteFile("long.wav", MakeWav(longData, ConstantPcm16(1, 10))),
        WriteFile("adpcm.wav", MakeWav(adpcm, std::vector<uint8_t>(512, 0x11))),
        WriteFile("short.wav", std::vector<uint8_t>(20, 0)),
        TempDir() + "missing.wav",
        TempDir(),  // a folder is not a file
    };
    // A good load precedes each broken one, so the test shows that a failed load also empties a
    // slot that was full.
    for (const std::string& path : bad) {
        ASSERT_EQ(Load(effect, 6, 2), 1.0);
        EXPECT_EQ(Load(path, 6, 2), 0.0) << path;
        EXPECT_EQ(engine.soundSlots[6].VoiceCount(), 0) << path;
        EXPECT_EQ(PlaySoundEffect(6, 0, 1), -1.0) << path;
    }
    // The first load's voices were given back each time.
    EXPECT_EQ(device->Mixer()->FreeVoiceCount(), device->Mixer()->VoiceCapacity());
}

TEST_F(SoundSlotTest, AFormatNoBufferTakesDropsTheSlotsDevice) {
    WavSpec twentyFour;
    twentyFour.bits = 24;
    const std::string path = WriteFile("s24.wav", MakeWav(twentyFour, std::vector<uint8_t>(30, 1)));
    EXPECT_EQ(Load(path, 7, 1), 0.0);
    // After the refused 24-bit load, the slot's play answers −1 and its stop answers 0.
    EXPECT_EQ(engine.soundSlots[7].PlayVoice(0, 100, 0), -1);
    EXPECT_EQ(engine.soundSlots[7].StopSoundSlot(), 0);
    // The next load brings the device back.
    EXPECT_EQ(Load(effect, 7, 1), 1.0);
}

// The device is never created: loads answer 0, plays −1, queries 0, and StopAllSounds still
// returns; the globals are set and cleared by hand because there is no fixture.
TEST(SoundNoDevice, LoadsAnswer0AndPlaysMinus1) {
    ResetMediaHooks();
    SoundDevice device;  // never created: no output
    engine.soundDevice = &device;
    engine.soundSlots = new SoundSlot[256];
    const std::string path = WriteFile("nodev.wav", MakeWav(WavSpec(), ConstantPcm16(1, 100)));
    StrVal name(path.c_str());
    EXPECT_EQ(LoadSound(name, 0, 1), 0.0);
    EXPECT_EQ(PlaySoundEffect(0, 0, 1), -1.0);
    EXPECT_EQ(IsSoundPlaying(0), 0.0);
    StopAllSounds();
    EXPECT_EQ(device.ReadSoundCaps(), 0);
    delete[] engine.soundSlots;
    engine.soundSlots = nullptr;
    engine.soundDevice = nullptr;
}

TEST(SoundMixerLoop, LoopingVoiceWrapsWithoutAGap) {
    SoundMixer mixer(2);
    auto data = std::make_shared<SoundData>();
    // Six interleaved samples make three stereo frames.
    data->samples = {100, 100, 200, 200, 300, 300};
    const int voice = mixer.AllocateVoice(data, true);
    ASSERT_TRUE(mixer.Play(voice, true));
    std::vector<int16_t> out(16, 0);
    // Eight frames wrap twice with no silence between passes, giving frames 0, 1, 2, 0, 1, 2, 0,
    // 1; the position ends at 8 mod 3 = 2.
    mixer.Mix(out.data(), 8);
    EXPECT_EQ(out, (std::vector<int16_t>{100, 100, 200, 200, 300, 300, 100, 100, 200, 200, 300, 300,
                                         100, 100, 200, 200}));
    EXPECT_TRUE(mixer.IsPlaying(voice));
    EXPECT_EQ(mixer.Position(voice), 2u);
}

}  // namespace
