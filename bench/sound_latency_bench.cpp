// Sound latency: from a play command to the first non-silent sample handed to
// the output, over SDL's disk driver (which writes each buffer as it is mixed
// and then waits one buffer's time, as a device would play it). Also the
// mix time per buffer with many voices, against the buffer's duration.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "media/desktop/sound_device.h"
#include "media/desktop/sound_mixer.h"
#include "platform/audio_out.h"
#include "platform/host.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Probe {
    SoundMixer* mixer = nullptr;
    std::mutex mutex;
    Clock::time_point lastCallback;
    int64_t framesBefore = 0;     // output frames written before the last callback
    int64_t firstLoudFrame = -1;  // since the last Arm()
    double maxMixMs = 0;
    double maxIntervalMs = 0;
    int64_t callbacks = 0;

    void Arm() {
        std::lock_guard<std::mutex> lock(mutex);
        firstLoudFrame = -1;
    }
};

void ProbeMix(void* user, int16_t* out, int frames) {
    auto* probe = static_cast<Probe*>(user);
    const Clock::time_point start = Clock::now();
    probe->mixer->Mix(out, frames);
    const Clock::time_point end = Clock::now();
    std::lock_guard<std::mutex> lock(probe->mutex);
    if (probe->callbacks > 0) {
        const double interval = std::chrono::duration<double, std::milli>(start - probe->lastCallback).count();
        probe->maxIntervalMs = std::max(probe->maxIntervalMs, interval);
    }
    probe->maxMixMs = std::max(probe->maxMixMs, std::chrono::duration<double, std::milli>(end - start).count());
    if (probe->callbacks > 0) probe->framesBefore += frames;
    probe->lastCallback = start;
    if (probe->firstLoudFrame < 0) {
        for (int f = 0; f < frames; ++f) {
            if (out[f * 2] != 0 || out[f * 2 + 1] != 0) {
                probe->firstLoudFrame = probe->framesBefore + f;
                break;
            }
        }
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
    std::vector<double> latencies;
    usleep(50000);
    for (int t = 0; t < trials; ++t) {
        usleep(20000 + random() % 17000);
        probe.Arm();
        int64_t commandFrame = 0;
        {
            std::lock_guard<std::mutex> lock(probe.mutex);
            const double sinceCallback =
                std::chrono::duration<double>(Clock::now() - probe.lastCallback).count();
            commandFrame = probe.framesBefore + static_cast<int64_t>(sinceCallback * rate);
        }
        mixer.SetPosition(voice, 0);
        mixer.Play(voice, false);
        int64_t loud = -1;
        for (int wait = 0; wait < 400 && loud < 0; ++wait) {
            usleep(500);
            std::lock_guard<std::mutex> lock(probe.mutex);
            loud = probe.firstLoudFrame;
        }
        if (loud >= 0) latencies.push_back(static_cast<double>(loud - commandFrame));
        mixer.Stop(voice);
    }
    audio::CloseAudioOut();
    std::sort(latencies.begin(), latencies.end());
    if (latencies.empty()) return;
    const double median = latencies[latencies.size() / 2];
    const double worst = latencies.back();
    const double periodMs = 1000.0 * bufferFrames / rate;
    std::printf(
        "buffer %4d frames (%5.1f ms): latency median %5.0f samples %5.1f ms, worst %5.0f samples "
        "%5.1f ms; mix max %.3f ms; callback interval max %.1f ms\n",
        bufferFrames, periodMs, median, median * 1000.0 / rate, worst, worst * 1000.0 / rate,
        probe.maxMixMs, probe.maxIntervalMs);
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
    std::remove(output.c_str());
    return 0;
}
