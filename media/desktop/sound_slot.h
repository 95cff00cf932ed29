// SoundSlot: one loaded sound effect with 1..4 voices that share its samples,
// so an effect can overlap itself. The engine keeps 256 of them
// (engine.soundSlots); the commands use slots 0..127.
#pragma once

#include <cstdint>
#include <vector>

class SoundDevice;
struct WaveFormat;

class SoundSlot {
public:
    static constexpr int kMaxVoices = 4;

    SoundSlot() = default;
    ~SoundSlot();
    SoundSlot(const SoundSlot&) = delete;
    SoundSlot& operator=(const SoundSlot&) = delete;

    // Loads a WAV file into the slot with `voices` voices (clamped to 1..4).
    int32_t LoadSoundSlot(SoundDevice* device, const char* name, int32_t voices);
    // Reads the slot's file into voice 0.
    int32_t LoadWaveFile();
    // Creates voice 0 for raw PCM data (silence until filled).
    int32_t CreatePcmBuffer(int32_t bytes, int32_t samplesPerSecond, int32_t bitsPerSample,
                            int32_t blockAlign, int32_t stereo);
    // The voice the next play uses: a free one, else the next in turn cut off;
    // -1 when the slot has one voice and it is busy.
    int32_t PickVoice();
    // Starts a voice: volume 0..100 (percent of full level), pan -10000..10000.
    // Answers the voice index, or -1.
    int32_t PlayVoice(int32_t pan, int32_t volume, int32_t loop);
    uint8_t IsVoicePlaying(int32_t voice);
    int32_t StopSoundSlot();
    void ReleaseSoundSlot();
    // Gives every voice one level, in percent of full level (no caller in the engine).
    void SetSlotVolume(int32_t percent);

    int32_t VoiceCount() const { return voiceCount; }
    int32_t NextVoice() const { return nextVoice; }
    // The mixer voice of voice index i, or -1.
    int32_t MixerVoice(int32_t i) const { return (i >= 0 && i < voiceCount) ? voices[i] : -1; }

private:
    bool LiveDevice() const;
    // Voice 0 over the samples: with level and pan controls, else without;
    // false when both tries fail.
    bool CreateVoiceBuffer(const WaveFormat& format, uint32_t bytes, std::vector<int16_t>&& samples);
    // Stops and rewinds every voice; false at the first that fails.
    bool StopAndRewindAll();

    int32_t voiceCount = 0;
    int32_t nextVoice = 0;
    const char* fileName = nullptr;
    SoundDevice* device = nullptr;
    int32_t voices[kMaxVoices] = {-1, -1, -1, -1};
};
