// Stream voices: the mixer copies from a ring that the stream's own decoder
// thread fills. A test stream whose frame n holds n lets every mixed frame
// show where in the sound it came from, and its reads can be held up to show
// that mixing and the main thread's queries never wait on them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/desktop/av_decoder.h"
#include "media/desktop/sound_device.h"
#include "media/desktop/sound_mixer.h"
#include "media/tests/wav_builder.h"
#include "platform/testing/wait_limits.h"
#include "runtime/error_log.h"

namespace {

// What the test sees of a stream that the decoder thread owns: its seeks, a
// gate that holds its reads, and whether it was freed.
struct StreamProbe {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<uint32_t> seeks;
    bool holdReads = false;
    bool readHeld = false;  // a read waits at the gate
    bool freed = false;

    void Hold() {
        std::lock_guard<std::mutex> lock(mutex);
        holdReads = true;
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex);
        holdReads = false;
        changed.notify_all();
    }
    // Generous waits: they end as soon as the condition holds, and the long
    // limit only keeps a broken build from hanging.
    template <typename Condition>
    bool WaitFor(Condition condition) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(host::kHappensWithinMs), condition);
    }
    bool ReadHeld() {
        std::lock_guard<std::mutex> lock(mutex);
        return readHeld;
    }
    std::vector<uint32_t> Seeks() {
        std::lock_guard<std::mutex> lock(mutex);
        return seeks;
    }
};

// Frame n holds n (modulo 30000) on both sides; `length` frames long.
class CountingStream : public SoundStream {
public:
    CountingStream(uint32_t length, std::shared_ptr<StreamProbe> p) : length_(length), probe(std::move(p)) {}
    ~CountingStream() override {
        std::lock_guard<std::mutex> lock(probe->mutex);
        probe->freed = true;
        probe->changed.notify_all();
    }
    int Read(int16_t* out, int frames) override {
        {
            std::unique_lock<std::mutex> lock(probe->mutex);
            probe->readHeld = probe->holdReads;
            probe->changed.notify_all();
            probe->changed.wait(lock, [&] { return !probe->holdReads; });
            probe->readHeld = false;
        }
        int done = 0;
        for (; done < frames && at_ < length_; ++done, ++at_)
            out[done * 2] = out[done * 2 + 1] = static_cast<int16_t>(at_ % 30000);
        return done;
    }
    uint32_t Tell() const override { return at_; }
    bool Seek(uint32_t frame) override {
        {
            std::lock_guard<std::mutex> lock(probe->mutex);
            probe->seeks.push_back(frame);
        }
        at_ = std::min(frame, length_);
        return true;
    }
    uint32_t Frames() const override { return length_; }

private:
    uint32_t length_;
    uint32_t at_ = 0;
    std::shared_ptr<StreamProbe> probe;
};

std::vector<int16_t> LeftSide(const std::vector<int16_t>& stereo) {
    std::vector<int16_t> left;
    for (size_t i = 0; i < stereo.size(); i += 2) left.push_back(stereo[i]);
    return left;
}

std::mutex logMutex;
std::vector<std::string> logLines;
void KeepLogLine(const char* text) {
    std::lock_guard<std::mutex> lock(logMutex);
    logLines.push_back(text);
}
size_t LogLineCount() {
    std::lock_guard<std::mutex> lock(logMutex);
    return logLines.size();
}

TEST(SoundMixerStream, PlaysLoopsSeeksAndStopsAtTheEnd) {
    SoundMixer mixer(2, true);
    auto probe = std::make_shared<StreamProbe>();
    const int voice = mixer.AllocateStreamVoice(std::make_unique<CountingStream>(5, probe));
    ASSERT_GE(voice, 0);
    EXPECT_EQ(mixer.Frames(voice), 5u);
    EXPECT_EQ(mixer.DuplicateVoice(voice), -1);  // one stream, one position

    // Looping: the end goes straight on into the start.
    ASSERT_TRUE(mixer.Play(voice, true));
    std::vector<int16_t> out(2 * 8, 0);
    mixer.Mix(out.data(), 8);
    EXPECT_EQ(LeftSide(out), (std::vector<int16_t>{0, 1, 2, 3, 4, 0, 1, 2}));
    EXPECT_EQ(mixer.Position(voice), 3u);

    // A position set on the main thread is a request the decoder carries out.
    mixer.SetPosition(voice, 1);
    mixer.Play(voice, false);
    mixer.Mix(out.data(), 8);
    EXPECT_EQ(LeftSide(out), (std::vector<int16_t>{1, 2, 3, 4, 0, 0, 0, 0}));
    EXPECT_EQ(probe->Seeks().at(1), 1u);
    // Played out once: stopped and rewound; playing again starts over.
    EXPECT_FALSE(mixer.IsPlaying(voice));
    EXPECT_EQ(mixer.Position(voice), 0u);
    mixer.Play(voice, false);
    mixer.Mix(out.data(), 2);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 1);

    // A looping voice over a stream that gives nothing stops instead of spinning.
    auto emptyProbe = std::make_shared<StreamProbe>();
    const int silent = mixer.AllocateStreamVoice(std::make_unique<CountingStream>(0, emptyProbe));
    mixer.Play(silent, true);
    mixer.Mix(out.data(), 8);
    EXPECT_FALSE(mixer.IsPlaying(silent));
    mixer.FreeVoice(silent);
    mixer.FreeVoice(voice);
    // The decoder threads let go of their streams.
    EXPECT_TRUE(probe->WaitFor([&] { return probe->freed; }));
    EXPECT_TRUE(emptyProbe->WaitFor([&] { return emptyProbe->freed; }));
}

// Mixes until the voice's sound arrives (the decoder runs on its own time);
// answers the block that brought it.
std::vector<int16_t> MixUntilSound(SoundMixer& mixer, int frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    for (int tries = 0; tries < 60000; ++tries) {
        mixer.Mix(out.data(), frames);
        for (int16_t s : out)
            if (s != 0) return out;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ADD_FAILURE() << "no sound came";
    return out;
}

// The decoder held in a read: mixing goes on with silence for the gap, the
// voice keeps its pace, the main thread's queries answer, and when the read
// returns the sound goes on where the pace has got to. The gap is logged once.
TEST(SoundMixerStream, MixingNeverWaitsOnARead) {
    {
        std::lock_guard<std::mutex> lock(logMutex);
        logLines.clear();
    }
    SetErrorLogSink(KeepLogLine);
    SoundMixer mixer(2);  // as on the output device: mixing never waits
    auto probe = std::make_shared<StreamProbe>();
    const int voice = mixer.AllocateStreamVoice(std::make_unique<CountingStream>(20 * 22050, probe));
    mixer.Play(voice, false);
    // Before the first frames are decoded the voice waits, silent, at its start.
    std::vector<int16_t> out = MixUntilSound(mixer, 256);
    const uint32_t start = mixer.Position(voice) - 256;
    EXPECT_EQ(LeftSide(out).back(), static_cast<int16_t>(start + 255));

    // Hold the next read; mixing makes room until the decoder asks for it.
    probe->Hold();
    for (int tries = 0; !probe->ReadHeld() && tries < 60000; ++tries) {
        mixer.Mix(out.data(), 256);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(probe->ReadHeld());
    // Three seconds of mixing, more than the ring holds, while the read waits.
    bool silent = false;
    for (int i = 0; i < 3 * 22050 / 256; ++i) {
        const uint32_t before = mixer.Position(voice);
        mixer.Mix(out.data(), 256);
        EXPECT_TRUE(mixer.IsPlaying(voice));
        EXPECT_EQ(mixer.Position(voice), before + 256);  // the pace holds
        silent = out.front() == 0 && out.back() == 0;
    }
    EXPECT_TRUE(silent);  // the ring ran dry: silence for the gap

    probe->Release();
    out = MixUntilSound(mixer, 256);
    // The first sound after the gap is the frame the pace has reached.
    const uint32_t end = mixer.Position(voice);
    const std::vector<int16_t> left = LeftSide(out);
    EXPECT_EQ(left.back(), static_cast<int16_t>((end - 1) % 30000));
    size_t firstLoud = 0;
    while (firstLoud < left.size() && left[firstLoud] == 0) ++firstLoud;
    EXPECT_EQ(left[firstLoud], static_cast<int16_t>((end - 256 + firstLoud) % 30000));

    mixer.FreeVoice(voice);
    EXPECT_TRUE(probe->WaitFor([&] { return probe->freed; }));
    EXPECT_EQ(LogLineCount(), 1u);
    SetErrorLogSink(nullptr);
}

// Stopping, moving and freeing a voice while its decoder is held in a read
// neither waits for the read nor leaves the decoder anything freed to touch.
TEST(SoundMixerStream, FreeingAVoiceWhoseDecoderIsInARead) {
    SoundMixer mixer(2);
    auto probe = std::make_shared<StreamProbe>();
    probe->Hold();
    const int voice = mixer.AllocateStreamVoice(std::make_unique<CountingStream>(22050, probe));
    ASSERT_GE(voice, 0);
    mixer.Play(voice, false);
    ASSERT_TRUE(probe->WaitFor([&] { return probe->readHeld; }));
    std::vector<int16_t> out(2 * 256, 1);
    mixer.Mix(out.data(), 256);
    EXPECT_EQ(out, std::vector<int16_t>(2 * 256, 0));  // nothing decoded yet: silence
    EXPECT_EQ(mixer.Position(voice), 0u);              // that keeps the start
    mixer.SetPosition(voice, 1000);
    mixer.Stop(voice);
    mixer.FreeVoice(voice);
    EXPECT_EQ(mixer.FreeVoiceCount(), 2);
    probe->Release();
    EXPECT_TRUE(probe->WaitFor([&] { return probe->freed; }));
}

// Real files decoded while an audio thread mixes and the main thread starts,
// moves, stops and frees their voices; the sanitizer build checks that no
// thread touches what another freed.
TEST(SoundMixerStream, StartSeekStopAndFreeWhileDecoding) {
    wavtest::WavSpec layout;
    layout.channels = 2;
    layout.rate = 44100;
    const std::string path =
        wavtest::WriteFile("stream.wav", wavtest::MakeWav(layout, wavtest::ConstantPcm16(9000, 2 * 44100 * 2)));
    SoundMixer mixer(4);
    std::atomic<bool> mixing{true};
    std::thread audio([&] {
        std::vector<int16_t> out(2 * 256);
        while (mixing) {
            mixer.Mix(out.data(), 256);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    for (int round = 0; round < 40; ++round) {
        std::unique_ptr<SoundStream> stream = AudioStream::Open(path.c_str(), SoundDevice::kRate);
        ASSERT_TRUE(stream);
        const int voice = mixer.AllocateStreamVoice(std::move(stream));
        ASSERT_GE(voice, 0);
        mixer.Play(voice, round % 2 == 0);
        if (round % 3 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(round % 7));
        mixer.SetPosition(voice, static_cast<uint32_t>(round * 1500));
        mixer.IsPlaying(voice);
        if (round % 4 == 1) mixer.Stop(voice);
        mixer.SetPosition(voice, 0);
        if (round % 5 == 2) mixer.Play(voice, false);
        mixer.FreeVoice(voice);
    }
    mixing = false;
    audio.join();
    EXPECT_EQ(mixer.FreeVoiceCount(), 4);
}

}  // namespace
