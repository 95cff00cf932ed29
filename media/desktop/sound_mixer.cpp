// The voice pool and the mix loop. Mixing runs in blocks of a fixed size so
// the audio thread never allocates.
#include "media/desktop/sound_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr int kBlockFrames = 512;

float DecibelGain(int32_t hundredthsDb) {
    if (hundredthsDb <= SoundMixer::kSilence) return 0.0f;
    return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}
}  // namespace

SoundMixer::SoundMixer(int voiceCount)
    : voices(static_cast<size_t>(std::max(voiceCount, 0))), accumulator(kBlockFrames * 2, 0) {}

bool SoundMixer::Valid(int voice) const {
    return voice >= 0 && voice < static_cast<int>(voices.size()) && voices[voice].used;
}

void SoundMixer::UpdateGains(Voice& voice) {
    if (!voice.controls) {
        voice.gainLeft = voice.gainRight = voice.linear;
        return;
    }
    // The pan attenuates the side away from it; the level applies to both.
    const int32_t left = voice.volume - std::max(voice.pan, 0);
    const int32_t right = voice.volume + std::min(voice.pan, 0);
    voice.gainLeft = DecibelGain(left) * voice.linear;
    voice.gainRight = DecibelGain(right) * voice.linear;
}

int SoundMixer::AllocateVoice(std::shared_ptr<const SoundData> data, bool controls) {
    if (!data) return -1;
    std::lock_guard<std::mutex> lock(mutex);
    for (size_t i = 0; i < voices.size(); ++i) {
        if (voices[i].used) continue;
        Voice fresh;
        fresh.data = std::move(data);
        fresh.used = true;
        fresh.controls = controls;
        UpdateGains(fresh);
        voices[i] = std::move(fresh);
        return static_cast<int>(i);
    }
    return -1;
}

int SoundMixer::DuplicateVoice(int voice) {
    std::shared_ptr<const SoundData> data;
    bool controls = true;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!Valid(voice)) return -1;
        data = voices[voice].data;
        controls = voices[voice].controls;
    }
    return AllocateVoice(std::move(data), controls);
}

void SoundMixer::FreeVoice(int voice) {
    std::shared_ptr<const SoundData> release;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!Valid(voice)) return;
        release = std::move(voices[voice].data);
        voices[voice] = Voice();
    }
    // The samples are freed outside the lock, never on the audio thread.
}

bool SoundMixer::Play(int voice, bool loop) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!Valid(voice)) return false;
    Voice& v = voices[voice];
    v.loop = loop;
    v.playing = v.position < v.data->Frames() || (loop && v.data->Frames() > 0);
    if (loop && v.position >= v.data->Frames()) v.position = 0;
    return true;
}

void SoundMixer::Stop(int voice) {
    std::lock_guard<std::mutex> lock(mutex);
    if (Valid(voice)) voices[voice].playing = false;
}

void SoundMixer::SetPosition(int voice, uint32_t frame) {
    std::lock_guard<std::mutex> lock(mutex);
    if (Valid(voice)) voices[voice].position = std::min(frame, voices[voice].data->Frames());
}

uint32_t SoundMixer::Position(int voice) {
    std::lock_guard<std::mutex> lock(mutex);
    return Valid(voice) ? voices[voice].position : 0;
}

uint32_t SoundMixer::Frames(int voice) {
    std::lock_guard<std::mutex> lock(mutex);
    return Valid(voice) ? voices[voice].data->Frames() : 0;
}

bool SoundMixer::IsPlaying(int voice) {
    std::lock_guard<std::mutex> lock(mutex);
    return Valid(voice) && voices[voice].playing;
}

bool SoundMixer::SetVolume(int voice, int32_t hundredthsDb) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!Valid(voice) || !voices[voice].controls) return false;
    voices[voice].volume = std::clamp(hundredthsDb, kSilence, 0);
    UpdateGains(voices[voice]);
    return true;
}

bool SoundMixer::SetPan(int voice, int32_t hundredthsDb) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!Valid(voice) || !voices[voice].controls) return false;
    voices[voice].pan = std::clamp(hundredthsDb, -10000, 10000);
    UpdateGains(voices[voice]);
    return true;
}

void SoundMixer::SetLinearGain(int voice, float gain) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!Valid(voice)) return;
    voices[voice].linear = std::clamp(gain, 0.0f, 1.0f);
    UpdateGains(voices[voice]);
}

int SoundMixer::FreeVoiceCount() {
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<int>(std::count_if(voices.begin(), voices.end(),
                                          [](const Voice& v) { return !v.used; }));
}

void SoundMixer::Mix(int16_t* out, int frames) {
    std::lock_guard<std::mutex> lock(mutex);
    while (frames > 0) {
        const int block = std::min(frames, kBlockFrames);
        std::fill(accumulator.begin(), accumulator.begin() + block * 2, 0);
        for (Voice& v : voices) {
            if (!v.playing) continue;
            const int16_t* samples = v.data->samples.data();
            const uint32_t total = v.data->Frames();
            const int32_t gainLeft = static_cast<int32_t>(std::lround(v.gainLeft * 65536.0f));
            const int32_t gainRight = static_cast<int32_t>(std::lround(v.gainRight * 65536.0f));
            int done = 0;
            while (done < block) {
                if (v.position >= total) {
                    if (!v.loop || total == 0) break;
                    v.position = 0;
                }
                const int run = static_cast<int>(std::min<uint32_t>(total - v.position,
                                                                    static_cast<uint32_t>(block - done)));
                const int16_t* in = samples + static_cast<size_t>(v.position) * 2;
                int32_t* acc = accumulator.data() + done * 2;
                for (int i = 0; i < run; ++i) {
                    acc[i * 2] += static_cast<int32_t>((static_cast<int64_t>(in[i * 2]) * gainLeft) >> 16);
                    acc[i * 2 + 1] +=
                        static_cast<int32_t>((static_cast<int64_t>(in[i * 2 + 1]) * gainRight) >> 16);
                }
                v.position += static_cast<uint32_t>(run);
                done += run;
            }
            // A one-shot voice that ran out stops and rewinds, ready to play again.
            if (v.position >= total && (!v.loop || total == 0)) {
                v.playing = false;
                v.position = 0;
            }
        }
        for (int i = 0; i < block * 2; ++i) {
            out[i] = static_cast<int16_t>(std::clamp<int32_t>(accumulator[i], -32768, 32767));
        }
        out += block * 2;
        frames -= block;
    }
}

void SoundMixer::MixCallback(void* mixer, int16_t* out, int frames) {
    static_cast<SoundMixer*>(mixer)->Mix(out, frames);
}
