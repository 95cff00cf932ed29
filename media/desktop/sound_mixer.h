// SoundMixer: a fixed pool of voices mixed into 16-bit stereo at the output
// rate. Voices of one sound share its samples and keep their own position,
// level and state; a stream voice copies its sound from a ring that its own
// decoder thread fills ahead. The main thread changes voices; the audio
// thread mixes; one mutex keeps them apart, and no file is read under it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "media/desktop/sound_stream.h"

class StreamFeeder;

// A sound's samples, interleaved 16-bit stereo at the mixer's rate.
struct SoundData {
    std::vector<int16_t> samples;
    uint32_t Frames() const { return static_cast<uint32_t>(samples.size() / 2); }
};

class SoundMixer {
public:
    static constexpr int32_t kSilence = -10000;  // hundredths of a decibel

    // With `streamsWait` (tests that pull the mixer themselves), mixing waits
    // for a stream's decoder instead of playing silence where it is behind.
    explicit SoundMixer(int voiceCount, bool streamsWait = false);
    ~SoundMixer();

    // A voice over `data`; -1 when the pool is full. A voice without controls
    // ignores level and pan and plays at full level, centred.
    int AllocateVoice(std::shared_ptr<const SoundData> data, bool controls);
    // A voice over `stream` (music, a movie's sound), which from now on is
    // decoded on a thread of its own about a second ahead of the voice; its
    // length is the one the stream states until it has decoded to its end.
    // -1 when full.
    int AllocateStreamVoice(std::unique_ptr<SoundStream> stream);
    // A second voice over the same samples with the same controls; -1 for a
    // stream voice, whose stream has one position.
    int DuplicateVoice(int voice);
    void FreeVoice(int voice);

    bool Play(int voice, bool loop);
    // Stops where it is; the position is kept.
    void Stop(int voice);
    void SetPosition(int voice, uint32_t frame);
    uint32_t Position(int voice);
    uint32_t Frames(int voice);
    bool IsPlaying(int voice);
    // Level in hundredths of a decibel (0 full, -10000 silent); false without controls.
    bool SetVolume(int voice, int32_t hundredthsDb);
    // -10000 (left only) .. 10000 (right only): the other side is attenuated.
    bool SetPan(int voice, int32_t hundredthsDb);
    // A linear factor on top of the level (music volume).
    void SetLinearGain(int voice, float gain);
    int FreeVoiceCount();
    int VoiceCapacity() const { return static_cast<int>(voices.size()); }

    // Audio thread: adds every playing voice into `frames` stereo frames.
    void Mix(int16_t* out, int frames);
    static void MixCallback(void* mixer, int16_t* out, int frames);

private:
    struct Voice {
        std::shared_ptr<const SoundData> data;
        std::shared_ptr<StreamFeeder> stream;  // instead of data
        bool used = false;
        bool playing = false;
        bool loop = false;
        bool controls = true;
        int32_t volume = 0;
        int32_t pan = 0;
        float linear = 1.0f;
        float gainLeft = 1.0f;
        float gainRight = 1.0f;
        uint32_t position = 0;
    };
    bool Valid(int voice) const;
    int Place(Voice fresh);
    static uint32_t FramesOf(const Voice& voice);
    static void UpdateGains(Voice& voice);
    // Add up to `frames` of the voice into `acc`; true when the sound ran out
    // and the voice is to stop.
    bool MixSamples(Voice& voice, int32_t* acc, int frames, int32_t gainLeft, int32_t gainRight);
    bool MixStream(Voice& voice, int32_t* acc, int frames, int32_t gainLeft, int32_t gainRight);

    std::mutex mutex;
    bool streamsWait;
    std::vector<Voice> voices;
    std::vector<int32_t> accumulator;  // one mix block, made once
    std::vector<int16_t> streamBlock;  // one block copied from a stream, made once
};
