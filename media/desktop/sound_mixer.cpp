// The voice pool and the mix loop. Mixing runs in blocks of a fixed size, so
// voices never allocate on the audio thread; stream voices copy what their
// decoder threads have made.
#include "media/desktop/sound_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/desktop/stream_feeder.h"

namespace {
constexpr int kBlockFrames = 512;
// How far a stream is decoded ahead: a second at the output rate.
constexpr uint32_t kStreamRingFrames = 22050;

// Adds `frames` stereo frames scaled by 16.16 gains into the accumulator.
void AddScaled(int32_t* into, const int16_t* in, int frames, int32_t gainLeft, int32_t gainRight) {
    for (int i = 0; i < frames; ++i) {
        into[i * 2] += static_cast<int32_t>((static_cast<int64_t>(in[i * 2]) * gainLeft) >> 16);
        into[i * 2 + 1] += static_cast<int32_t>((static_cast<int64_t>(in[i * 2 + 1]) * gainRight) >> 16);
    }
}

float DecibelGain(int32_t hundredthsDb) {
    if (hundredthsDb <= SoundMixer::kSilence) return 0.0f;
    return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}
}  // namespace

SoundMixer::SoundMixer(int voiceCount, bool wait)
    : streamsWait(wait),
      voices(static_cast<size_t>(std::max(voiceCount, 0))),
      accumulator(kBlockFrames * 2, 0),
      streamBlock(kBlockFrames * 2, 0) {}

SoundMixer::~SoundMixer() = default;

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

uint32_t SoundMixer::FramesOf(const Voice& voice) {
    return voice.stream ? voice.stream->Frames() : voice.data->Frames();
}

int SoundMixer::Place(Voice fresh) {
    std::lock_guard<std::mutex> lock(mutex);
    for (size_t i = 0; i < voices.size(); ++i) {
        if (voices[i].used) continue;
        fresh.used = true;
        UpdateGains(fresh);
        voices[i] = std::move(fresh);
        return static_cast<int>(i);
    }
    return -1;
}

int SoundMixer::AllocateVoice(std::shared_ptr<const SoundData> data, bool controls) {
    if (!data) return -1;
    Voice fresh;
    fresh.data = std::move(data);
    fresh.controls = controls;
    return Place(std::move(fresh));
}

int SoundMixer::AllocateStreamVoice(std::unique_ptr<SoundStream> stream) {
    if (!stream) return -1;
    if (FreeVoiceCount() == 0) return -1;  // no thread for a voice that cannot be placed
    Voice fresh;
    fresh.position = stream->Tell();
    fresh.stream = std::make_shared<StreamFeeder>(std::move(stream), kStreamRingFrames);
    return Place(std::move(fresh));
}

int SoundMixer::DuplicateVoice(int voice) {
    std::shared_ptr<const SoundData> data;
    bool controls = true;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!Valid(voice) || voices[voice].stream) return -1;
        data = voices[voice].data;
        controls = voices[voice].controls;
    }
    return AllocateVoice(std::move(data), controls);
}

void SoundMixer::FreeVoice(int voice) {
    Voice release;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!Valid(voice)) return;
        release = std::move(voices[voice]);
        voices[voice] = Voice();
    }
    // Samples are freed outside the lock, never on the audio thread; a stream's
    // decoder thread is told to finish, and frees the stream when it does.
}

bool SoundMixer::Play(int voice, bool loop) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!Valid(voice)) return false;
    Voice& v = voices[voice];
    v.loop = loop;
    if (v.stream) {
        // A stream finds its own end as it is read.
        v.playing = true;
        return true;
    }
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
    if (!Valid(voice)) return;
    // A stream's decoder is asked to move there; the stream finds its own
    // end, which its stated length may put too early.
    Voice& v = voices[voice];
    v.position = v.stream ? frame : std::min(frame, v.data->Frames());
    if (v.stream) v.stream->Seek(frame);
}

uint32_t SoundMixer::Position(int voice) {
    std::lock_guard<std::mutex> lock(mutex);
    return Valid(voice) ? voices[voice].position : 0;
}

uint32_t SoundMixer::Frames(int voice) {
    std::lock_guard<std::mutex> lock(mutex);
    return Valid(voice) ? FramesOf(voices[voice]) : 0;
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

bool SoundMixer::MixSamples(Voice& v, int32_t* acc, int frames, int32_t gainLeft, int32_t gainRight) {
    const int16_t* samples = v.data->samples.data();
    const uint32_t total = v.data->Frames();
    int done = 0;
    while (done < frames) {
        if (v.position >= total) {
            if (!v.loop || total == 0) break;
            v.position = 0;
        }
        const int run = static_cast<int>(std::min<uint32_t>(total - v.position, static_cast<uint32_t>(frames - done)));
        AddScaled(acc + done * 2, samples + static_cast<size_t>(v.position) * 2, run, gainLeft, gainRight);
        v.position += static_cast<uint32_t>(run);
        done += run;
    }
    return v.position >= total && (!v.loop || total == 0);
}

bool SoundMixer::MixStream(Voice& v, int32_t* acc, int frames, int32_t gainLeft, int32_t gainRight) {
    int done = 0;
    bool rewound = false;  // a loop over a stream that gives nothing must end
    while (done < frames) {
        bool ended = false;
        const int run = v.stream->Read(streamBlock.data(), frames - done, streamsWait, &ended);
        AddScaled(acc + done * 2, streamBlock.data(), run, gainLeft, gainRight);
        v.position += static_cast<uint32_t>(run);
        done += run;
        if (run > 0) rewound = false;
        if (done < frames) {
            // Not there yet after a seek: silence for the rest of the block.
            if (!ended) return false;
            // The end of the sound: a looping voice starts it again.
            if (!v.loop || rewound) return true;
            v.position = 0;
            v.stream->Seek(0);
            rewound = true;
        }
    }
    return false;
}

void SoundMixer::Mix(int16_t* out, int frames) {
    std::lock_guard<std::mutex> lock(mutex);
    while (frames > 0) {
        const int block = std::min(frames, kBlockFrames);
        std::fill(accumulator.begin(), accumulator.begin() + block * 2, 0);
        for (Voice& v : voices) {
            if (!v.playing) continue;
            const int32_t gainLeft = static_cast<int32_t>(std::lround(v.gainLeft * 65536.0f));
            const int32_t gainRight = static_cast<int32_t>(std::lround(v.gainRight * 65536.0f));
            const bool ended = v.stream ? MixStream(v, accumulator.data(), block, gainLeft, gainRight)
                                        : MixSamples(v, accumulator.data(), block, gainLeft, gainRight);
            // A one-shot voice that ran out stops and rewinds, ready to play
            // again (a stream's decoder starts on its beginning at once).
            if (ended) {
                v.playing = false;
                v.position = 0;
                if (v.stream) v.stream->Seek(0);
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
