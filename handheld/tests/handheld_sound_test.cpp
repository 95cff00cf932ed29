// Sound effects and music on the handheld over SDL_mixer with SDL's dummy
// audio output: the device's settings, chunk volumes, ids, halting, music
// volumes, the music error line and loads that fail.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "handheld/sound/sound_device.h"
#include "handheld/sound/sound_objects.h"
#include "handheld/tests/card_fixture.h"
#include "media/commands/music_commands.h"
#include "media/commands/sound_commands.h"
#include "platform/device/mixer.h"
#include "platform/testing/saved_environment.h"
#include "runtime/archive.h"
#include "runtime/engine_state.h"

namespace {

namespace mixer = device::mixer;

// A 16-bit stereo WAV file of `frames` frames at 44100 Hz.
void WriteWave(const std::string& path, uint32_t frames) {
  // Each frame holds two 16-bit samples, one per channel, so 4 bytes; the two-second file of 88200
  // frames has 352800 data bytes.
  const uint32_t dataBytes = frames * 4;
  std::vector<uint8_t> bytes;
  auto text = [&](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
  auto u32 = [&](uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(v >> (8 * k)));
  };
  auto u16 = [&](uint16_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  };
  text("RIFF");
  // The RIFF size counts everything after its own 8 bytes: "WAVE" (4), the fmt chunk with its
  // header (24) and the data chunk's header (8) make 36, plus the samples.
  u32(36 + dataBytes);
  text("WAVE");
  text("fmt ");
  // The fmt chunk: 16 bytes of PCM format 1, 2 channels, 44100 Hz, 44100 * 4 bytes a second, 4
  // bytes a frame and 16 bits a sample, in the little-endian order u32 and u16 write.
  u32(16);
  u16(1);
  u16(2);
  u32(44100);
  u32(44100 * 4);
  u16(4);
  u16(16);
  text("data");
  u32(dataBytes);
  // A square wave of ±3000 that flips every 50 samples (25 frames), so the mixer has audible,
  // non-silent data to play.
  for (uint32_t i = 0; i < frames * 2; ++i) u16(static_cast<uint16_t>((i / 50) % 2 ? 3000 : -3000));
  archive_test::WriteFile(path, bytes);
}

// Each case opens the sound objects itself; TearDown stops music and destroys the objects before
// freeing the archives they read from.
class HandheldSound : public card_test::CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    engine.mediaArchive = CreateArchiveReader();
    engine.musicArchive = CreateArchiveReader();
    // Starts with the value StopMusic leaves behind, so a case begins as if no music had played.
    engine.musicVolume = -1.0;
    WriteWave("long.wav", 44100 * 2);  // two seconds: still playing when checked
    Put("broken.wav", "RIFF but nothing a mixer can read");
  }
  void TearDown() override {
    StopMusicAtShutdown();
    DestroySoundObjects();
    DestroyArchiveReader(engine.mediaArchive);
    DestroyArchiveReader(engine.musicArchive);
    engine.mediaArchive = engine.musicArchive = nullptr;
    CardTest::TearDown();
  }
  // Puts back the driver read when the fixture was built; an empty value, whether unset or set to
  // nothing, ends up unset.
  void RestoreAudioDriver() {
    if (audioDriver.empty()) {
      unsetenv("SDL_AUDIODRIVER");
    } else {
      setenv("SDL_AUDIODRIVER", audioDriver.c_str(), 1);
    }
  }
  // The load's output is captured and dropped so the test log shows only failures; the answer is 1
  // on success and 0 on failure, as the cases below expect.
  double Load(const char* name, double slot) {
    StrVal file(name);
    testing::internal::CaptureStdout();
    double result = LoadSound(file, slot, 4);
    testing::internal::GetCapturedStdout();
    return result;
  }
  std::string PlayMusicTraced(const char* name) {
    testing::internal::CaptureStdout();
    PlayMusic(StrVal(name));
    return testing::internal::GetCapturedStdout();
  }

  // Some cases name an audio driver that does not exist; the next case gets
  // the driver the run was started with.
  host::SavedEnvironment environment{"SDL_AUDIODRIVER"};
  // Read at construction, before any case changes the variable with setenv.
  const std::string audioDriver = getenv("SDL_AUDIODRIVER") ? getenv("SDL_AUDIODRIVER") : "";
};

TEST_F(HandheldSound, TheDeviceOpensWithTheHandheldsSettings) {
  CreateSoundObjects();
  int frequency = 0;
  uint16_t format = 0;
  int channels = 0;
  ASSERT_TRUE(mixer::QueryAudio(&frequency, &format, &channels));
  EXPECT_EQ(44100, frequency);
  EXPECT_EQ(0x8010, format);
  EXPECT_EQ(2, channels);
  // All channels start at the mixer's full volume of 128, the music at half of it.
  EXPECT_EQ(128, mixer::ChannelVolume(mixer::kAllChannels, -1));
  EXPECT_EQ(64, mixer::MusicVolume(-1));
  DestroySoundObjects();
  // Destroying the objects closes the output, so the query fails afterwards.
  EXPECT_FALSE(mixer::QueryAudio(&frequency, &format, &channels));
}

TEST_F(HandheldSound, APlaySetsTheChunksVolumeAndIgnoresThePan) {
  CreateSoundObjects();
  // The file was written as "long.wav"; loading "LONG.WAV" succeeds, so the lookup here does not
  // depend on case.
  ASSERT_EQ(1.0, Load("LONG.WAV", 0));
  struct Case {
    double pan;
    double volume;
    int chunkVolume;
  };
  // The pan varies across cases without changing the result; volumes above 1 clamp to 128 and
  // negative ones to 0.
  const Case cases[] = {{-1, 0.5, 64}, {1, 1.0, 128}, {0, 3.0, 128}, {0.3, -1, 0}, {0, 0.255, 32}, {0, 0.999, 126}};
  for (const Case& c : cases) {
    const double id = PlaySoundEffect(0, c.pan, c.volume);
    EXPECT_GE(id, 0.0);
    EXPECT_EQ(c.chunkVolume, mixer::ChunkVolume(engine.soundSlots[0].LoadedChunk(), -1)) << c.volume;
    StopAllSounds();
  }
}

TEST_F(HandheldSound, TwoPlaysOfOneSlotRunOnTwoChannels) {
  CreateSoundObjects();
  ASSERT_EQ(1.0, Load("long.wav", 3));
  const double first = PlaySoundEffect(3, 0, 1);
  const double second = PlaySoundEffect(3, 0, 1);
  // An id from slot 3 is at least 3 * 256, and 3 * 256 + 7 below names channel 7 of that slot.
  ASSERT_GE(first, 3 * 256.0);
  ASSERT_GE(second, 3 * 256.0);
  EXPECT_NE(first, second);
  EXPECT_EQ(1.0, IsSoundPlaying(first));
  EXPECT_EQ(1.0, IsSoundPlaying(second));
  EXPECT_EQ(0.0, IsSoundPlaying(-1));
  EXPECT_EQ(0.0, IsSoundPlaying(3 * 256 + 7));  // a channel nothing plays on
  // The ninth overlapping play finds no free channel.
  for (int k = 2; k < 8; ++k) ASSERT_GE(PlaySoundEffect(3, 0, 1), 0.0);
  EXPECT_EQ(-1.0, PlaySoundEffect(3, 0, 1));
}

TEST_F(HandheldSound, StopAllSoundsHaltsEveryChannelButNotTheMusic) {
  CreateSoundObjects();
  WriteWave("tune.wav", 44100 * 4);
  ASSERT_EQ(1.0, Load("long.wav", 1));
  // Slot 200 is loaded through the slot object directly, since it lies beyond the slots the
  // commands reach.
  ASSERT_EQ(1, engine.soundSlots[200].LoadWaveFile(engine.soundDevice, "long.wav", 1));
  // "Tune.wav" finds "tune.wav", so music lookup ignores case too.
  PlayMusicTraced("Tune.wav");
  ASSERT_TRUE(mixer::MusicPlaying());
  ASSERT_GE(PlaySoundEffect(1, 0, 1), 0.0);
  ASSERT_GE(engine.soundSlots[200].PlayVoice(0, 100), 0);  // beyond the commands' slots
  StopAllSounds();
  EXPECT_FALSE(mixer::Playing(mixer::kAllChannels));
  EXPECT_TRUE(mixer::MusicPlaying());
}

TEST_F(HandheldSound, MusicVolumesAndStopping) {
  CreateSoundObjects();
  WriteWave("tune.wav", 44100 * 4);
  PlayMusicTraced("tune.wav");
  ASSERT_TRUE(mixer::MusicPlaying());
  EXPECT_EQ(128, mixer::MusicVolume(-1));
  EXPECT_EQ(1.0, engine.musicVolume);
  struct Case {
    double volume;
    int mixerVolume;
  };
  // Unlike the chunk volume, 0.999 gives 127 here.
  const Case cases[] = {{0.5, 64}, {0.999, 127}, {0, 0}, {1, 128}};
  for (const Case& c : cases) {
    SetMusicVolume(c.volume);
    EXPECT_EQ(c.mixerVolume, mixer::MusicVolume(-1)) << c.volume;
  }
  // The remembered volume is not applied again.
  mixer::MusicVolume(10);
  SetMusicVolume(1);
  EXPECT_EQ(10, mixer::MusicVolume(-1));
  StopMusic();
  EXPECT_EQ(-1.0, engine.musicVolume);
  EXPECT_FALSE(mixer::MusicPlaying());
}

TEST_F(HandheldSound, MusicThatDoesNotLoadPrintsTheMixersError) {
  CreateSoundObjects();
  Put("song.ogg", "not music at all");
  // Set before the call to show that a mixer failure clears it while a missing file leaves it at
  // 1.
  engine.paused = 1;
  const std::string trace = PlayMusicTraced("song.ogg");
  const std::string line = std::string("PLAYMUSIC:\n") + mixer::LastError() + "\n";
  EXPECT_NE(std::string::npos, trace.find(line)) << trace;
  EXPECT_GT(std::string(mixer::LastError()).size(), 0u);
  EXPECT_FALSE(mixer::MusicPlaying());
  EXPECT_EQ(128, mixer::MusicVolume(-1));
  EXPECT_EQ(0, engine.paused);
  // A file that is nowhere ends before the mixer is asked.
  engine.paused = 1;
  EXPECT_EQ(std::string::npos, PlayMusicTraced("missing.ogg").find("PLAYMUSIC:"));
  EXPECT_EQ(1, engine.paused);
}

TEST_F(HandheldSound, FailedLoadsAnswerZeroAndLeaveTheSlotEmpty) {
  CreateSoundObjects();
  ASSERT_EQ(1.0, Load("long.wav", 5));
  struct Case {
    const char* name;
    double slot;
  };
  // A missing file, an unreadable one, an empty name and a negative slot; after the first failure
  // into slot 5, the good chunk loaded before is gone too.
  const Case cases[] = {{"missing.wav", 5}, {"broken.wav", 5}, {"", 5}, {"long.wav", -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(0.0, Load(c.name, c.slot)) << c.name;
    EXPECT_EQ(-1.0, PlaySoundEffect(c.slot, 0, 1)) << c.name;
  }
  EXPECT_EQ(nullptr, engine.soundSlots[5].LoadedChunk());
}

TEST_F(HandheldSound, ADeviceWithoutOutputStaysSilent) {
  // The fixture's saved environment restores the variable after the case.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  CreateSoundObjects();
  int frequency = 0;
  uint16_t format = 0;
  int channels = 0;
  EXPECT_FALSE(mixer::QueryAudio(&frequency, &format, &channels));
  EXPECT_EQ(0.0, Load("long.wav", 0));
  EXPECT_EQ(-1.0, PlaySoundEffect(0, 0, 1));
  EXPECT_EQ(0.0, IsSoundPlaying(0));
  StopAllSounds();
}

// An open that found no driver leaves nothing behind: with the driver back,
// the next device opens.
TEST_F(HandheldSound, AnOutputOpensAfterAnOpenThatFoundNoDriver) {
  // The driver must be restored within the case, since the second CreateSoundObjects needs it.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  CreateSoundObjects();
  DestroySoundObjects();
  RestoreAudioDriver();
  CreateSoundObjects();
  int frequency = 0;
  uint16_t format = 0;
  int channels = 0;
  EXPECT_TRUE(mixer::QueryAudio(&frequency, &format, &channels));
  ASSERT_EQ(1.0, Load("long.wav", 0));
  EXPECT_GE(PlaySoundEffect(0, 0, 1), 0.0);
}

// SDL_mixer frees its channels when the output closes but keeps counting
// them; an output that then fails to open again must not reach them.
TEST_F(HandheldSound, AnOutputThatDoesNotOpenAgainAfterClosingStaysSilent) {
  // The first open creates channels and plays on channel 0; after the failed reopen, every query
  // below must answer as if there were no channels.
  CreateSoundObjects();
  ASSERT_EQ(1.0, Load("long.wav", 0));
  ASSERT_GE(PlaySoundEffect(0, 0, 1), 0.0);
  DestroySoundObjects();
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  CreateSoundObjects();
  EXPECT_EQ(0.0, IsSoundPlaying(0));
  EXPECT_EQ(0.0, IsSoundPlaying(7));
  EXPECT_EQ(0.0, Load("long.wav", 0));
  EXPECT_EQ(-1.0, PlaySoundEffect(0, 0, 1));
  StopAllSounds();
  EXPECT_FALSE(mixer::Playing(mixer::kAllChannels));
  // Asking to set all channels to 100 answers 0, so no channel is reached.
  EXPECT_EQ(0, mixer::ChannelVolume(mixer::kAllChannels, 100));
}

TEST_F(HandheldSound, ThereAreNoMovies) {
  StrVal file("intro.avi");
  testing::internal::CaptureStdout();
  EXPECT_EQ(0, PlayMovieFile(file, false));
  PlayMovie(file);
  LoopMovie(file);
  // Each of the three calls prints the same line once, and PlayMovieFile also answers 0.
  const std::string line = "PLAYMOVIE + LOOPMOVIE only on Win32\n";
  EXPECT_EQ(line + line + line, testing::internal::GetCapturedStdout());
}

}  // namespace
