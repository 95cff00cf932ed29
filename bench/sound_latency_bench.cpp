// Sound latency to the device: from a play command to the moment the audio
// callback hands SDL the buffer with the first non-silent sample, plus that
// sample's place in the buffer, plus the buffer SDL reports it still holds
// before output. Over SDL's disk driver, which writes each buffer as it is
// mixed and then waits one buffer's time, as a device plays it. Also the mix
// time per buffer with many voices, the time PLAYMUSIC's player takes to
// open a five-minute piece (it streams, so length should not matter), and the
// audio callback and the main thread while the music's file reads are slow.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "media/desktop/av_decoder.h"
#include "media/desktop/media_window.h"
#include "media/desktop/music_window.h"
#include "media/desktop/sound_device.h"
#include "media/desktop/sound_mixer.h"
#include "media/tests/memory_probe.h"
#include "platform/audio_out.h"
#include "platform/host.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Probe {
    SoundMixer* mixer = nullptr;
    std::mutex mutex;
    Clock::time_point lastCallback;
    bool armed = false;
    Clock::time_point handedAt;  // when the callback with the first loud sample returned
    int loudIndex = -1;          // that sample's frame in its buffer
    double maxMixMs = 0;
    double maxIntervalMs = 0;
    int64_t callbacks = 0;

    void Arm() {
        std::lock_guard<std::mutex> lock(mutex);
        armed = true;
        loudIndex = -1;
    }
};

void ProbeMix(void* user, int16_t* out, int frames) {
    auto* probe = static_cast<Probe*>(user);
    const Clock::time_point start = Clock::now();
    probe->mixer->Mix(out, frames);
    int loud = -1;
    for (int f = 0; f < frames && loud < 0; ++f)
        if (out[f * 2] != 0 || out[f * 2 + 1] != 0) loud = f;
    const Clock::time_point end = Clock::now();
    std::lock_guard<std::mutex> lock(probe->mutex);
    if (probe->callbacks > 0) probe->maxIntervalMs = std::max(probe->maxIntervalMs, Ms(start - probe->lastCallback));
    probe->maxMixMs = std::max(probe->maxMixMs, Ms(end - start));
    probe->lastCallback = start;
    if (probe->armed && loud >= 0) {
        probe->armed = false;
        probe->loudIndex = loud;
        probe->handedAt = end;
    }
    ++probe->callbacks;
}

void Measure(int bufferFrames, int trials) {
    const int rate = SoundDevice::kRate;
    SoundMixer mixer(64);
    auto blip = std::make_shared<SoundData>();
    blip->samples.assign(2 * 441, 12000);  // 20 ms
    const int voice = mixer.AllocateVoice(blip, true);
    // Background load: 32 looping voices, so the mix time means something.
    auto bed = std::make_shared<SoundData>();
    bed->samples.assign(2 * rate, 0);
    for (int i = 0; i < 32; ++i) mixer.Play(mixer.AllocateVoice(bed, true), true);

    Probe probe;
    probe.mixer = &mixer;
    if (!audio::OpenAudioOut(rate, bufferFrames, ProbeMix, &probe)) {
        std::printf("buffer %4d: no audio output\n", bufferFrames);
        return;
    }
    std::mt19937 random(bufferFrames);
    const int queued = audio::AudioOutQueuedFrames();
    std::vector<double> latencies, handoffs;
    usleep(50000);
    for (int t = 0; t < trials; ++t) {
        usleep(20000 + random() % 17000);
        probe.Arm();
        const Clock::time_point command = Clock::now();
        mixer.SetPosition(voice, 0);
        mixer.Play(voice, false);
        int loud = -1;
        Clock::time_point handed;
        for (int wait = 0; wait < 400 && loud < 0; ++wait) {
            usleep(500);
            std::lock_guard<std::mutex> lock(probe.mutex);
            loud = probe.loudIndex;
            handed = probe.handedAt;
        }
        if (loud >= 0) {
            const double handoff = Ms(handed - command);
            handoffs.push_back(handoff);
            latencies.push_back(handoff + (loud + queued) * 1000.0 / rate);
        }
        mixer.Stop(voice);
    }
    audio::CloseAudioOut();
    std::sort(latencies.begin(), latencies.end());
    std::sort(handoffs.begin(), handoffs.end());
    if (latencies.empty()) return;
    std::printf(
        "buffer %4d frames (%5.1f ms), SDL holds %4d: to the device median %5.1f ms, worst %5.1f ms "
        "(command to hand-over median %4.1f ms); mix max %.3f ms; callback interval max %.1f ms\n",
        bufferFrames, 1000.0 * bufferFrames / rate, queued, latencies[latencies.size() / 2], latencies.back(),
        handoffs[handoffs.size() / 2], probe.maxMixMs, probe.maxIntervalMs);
}

std::string MusicPath() { return host::TempFolder() + "sound_latency_bench_music.wav"; }

// The music file read slowly, as from a slow disk, a USB stick or a network
// folder: FFmpeg reads a 44.1 kHz stereo WAV 32 KB at a time, which is 4096
// frames at the output rate; each such read takes `delayMs` longer.
class SlowStream : public SoundStream {
public:
    SlowStream(std::unique_ptr<SoundStream> s, int delay) : inner(std::move(s)), delayMs(delay) {}
    int Read(int16_t* out, int frames) override {
        const uint32_t at = inner->Tell();
        if (at / kReadFrames != (at + static_cast<uint32_t>(frames)) / kReadFrames || at == 0)
            usleep(static_cast<useconds_t>(delayMs) * 1000);
        return inner->Read(out, frames);
    }
    uint32_t Tell() const override { return inner->Tell(); }
    bool Seek(uint32_t frame) override {
        usleep(static_cast<useconds_t>(delayMs) * 1000);
        return inner->Seek(frame);
    }
    uint32_t Frames() const override { return inner->Frames(); }

private:
    static constexpr uint32_t kReadFrames = 4096;
    std::unique_ptr<SoundStream> inner;
    int delayMs;
};

struct CallbackTimes {
    SoundMixer* mixer = nullptr;
    std::mutex mutex;
    std::vector<double> mixMs;
};

void TimedMix(void* user, int16_t* out, int frames) {
    auto* times = static_cast<CallbackTimes*>(user);
    const Clock::time_point start = Clock::now();
    times->mixer->Mix(out, frames);
    const double ms = Ms(Clock::now() - start);
    std::lock_guard<std::mutex> lock(times->mutex);
    times->mixMs.push_back(ms);
}

// Five seconds of the music with every file read slowed, beside a looping
// effect: how long the audio callback takes and how long the main thread's
// queries of the music's voice take.
void MeasureSlowReads(int delayMs) {
    SoundMixer mixer(8);
    auto bed = std::make_shared<SoundData>();
    bed->samples.assign(2 * SoundDevice::kRate, 1000);
    mixer.Play(mixer.AllocateVoice(bed, true), true);
    std::unique_ptr<SoundStream> music = AudioStream::Open(MusicPath().c_str(), SoundDevice::kRate);
    if (!music) {
        std::printf("slow reads: the music did not open\n");
        return;
    }
    const int voice = mixer.AllocateStreamVoice(std::make_unique<SlowStream>(std::move(music), delayMs));
    mixer.Play(voice, false);
    CallbackTimes times;
    times.mixer = &mixer;
    if (!audio::OpenAudioOut(SoundDevice::kRate, SoundDevice::kBufferFrames, TimedMix, &times)) {
        std::printf("slow reads: no audio output\n");
        return;
    }
    double worstQueryMs = 0;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < end) {
        const Clock::time_point start = Clock::now();
        mixer.IsPlaying(voice);
        mixer.Position(voice);
        worstQueryMs = std::max(worstQueryMs, Ms(Clock::now() - start));
        usleep(1000);
    }
    audio::CloseAudioOut();
    mixer.FreeVoice(voice);
    const double periodMs = 1000.0 * SoundDevice::kBufferFrames / SoundDevice::kRate;
    int overruns = 0;
    double worst = 0, lateMs = 0;
    for (double ms : times.mixMs) {
        worst = std::max(worst, ms);
        if (ms > periodMs) {
            ++overruns;
            lateMs += ms - periodMs;
        }
    }
    std::printf("slow reads +%3d ms: %zu callbacks in 5 s, %d over the %.1f ms period (worst %.1f ms, %.2f s late "
                "in all); main thread's voice queries worst %.2f ms\n",
                delayMs, times.mixMs.size(), overruns, periodMs, worst, lateMs / 1000.0, worstQueryMs);
}

// A five-minute 44.1 kHz stereo WAV (53 MB): the music player must open it
// without decoding it whole.
void MeasureMusicOpen() {
    const std::string path = MusicPath();
    const uint32_t frames = 300 * 44100;
    {
        std::ofstream file(path, std::ios::binary);
        auto put32 = [&](uint32_t v) { file.write(reinterpret_cast<const char*>(&v), 4); };
        auto put16 = [&](uint16_t v) { file.write(reinterpret_cast<const char*>(&v), 2); };
        file.write("RIFF", 4);
        put32(36 + frames * 4);
        file.write("WAVEfmt ", 8);
        put32(16);
        put16(1);
        put16(2);
        put32(44100);
        put32(44100 * 4);
        put16(4);
        put16(16);
        file.write("data", 4);
        put32(frames * 4);
        std::vector<int16_t> second(2 * 44100);
        for (size_t i = 0; i < second.size(); ++i) second[i] = static_cast<int16_t>((i / 2) % 100 * 200 - 10000);
        for (int s = 0; s < 300; ++s) file.write(reinterpret_cast<const char*>(second.data()), second.size() * 2);
    }
    SoundMixer mixer(4);
    std::vector<double> times;
    MediaWindow* window = nullptr;
    const int64_t residentBefore = memprobe::ResidentKb();
    for (int run = 0; run < 5; ++run) {
        const Clock::time_point start = Clock::now();
        window = OpenMusicWindow(&mixer, path.c_str());
        if (window) window->Play();
        times.push_back(Ms(Clock::now() - start));
        if (run < 4) delete window;
    }
    std::sort(times.begin(), times.end());
    if (window) {
        std::vector<int16_t> out(2 * 512);
        for (int i = 0; i < 100; ++i) {  // 2.3 s of it plays, at about the pace of the output
            mixer.Mix(out.data(), 512);
            usleep(5000);
        }
        std::printf("music: a 5-minute WAV (%d ms long) opens and starts in %.2f ms (median of 5, worst %.2f); "
                    "resident memory +%.1f MB while it plays\n",
                    window->Length(), times[2], times.back(), (memprobe::ResidentKb() - residentBefore) / 1024.0);
        delete window;
    } else {
        std::printf("music: the 5-minute WAV did not open\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string output = host::TempFolder() + "sound_latency_bench.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    const int trials = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    std::printf("SDL disk driver, %d Hz, %d trials per size; the engine uses %d frames\n",
                SoundDevice::kRate, trials, SoundDevice::kBufferFrames);
    for (int frames : {128, 256, 512, 1024}) Measure(frames, trials);
    MeasureMusicOpen();
    for (int delayMs : {0, 20, 50, 100}) MeasureSlowReads(delayMs);
    std::remove(output.c_str());
    std::remove(MusicPath().c_str());
    return 0;
}
