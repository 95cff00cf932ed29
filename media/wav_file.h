// WAV files: the sound effects' fixed-order RIFF header parser, a general
// chunk walker for music, the format check a sound buffer makes, and the
// conversion of PCM data to 16-bit stereo at the output rate. Files are
// untrusted: every size is checked against the bytes that are really there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct WaveFormat {
    uint16_t channels = 0;
    uint32_t samplesPerSecond = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
};

struct WaveInfo {
    WaveFormat format;
    size_t dataOffset = 0;  // from the start of the file
    uint32_t dataSize = 0;  // as the file states it
};

// Largest file the readers take in, and largest sound buffer.
constexpr size_t kMaxWaveFileBytes = 0x10000000;
constexpr uint32_t kMaxSoundBufferBytes = 0x0FFFFFFF;
constexpr uint32_t kMinSoundBufferBytes = 4;

// The sound effects' reader: 36 header bytes with the tags not compared, 14
// more bytes skipped when the fmt size is not 16, an optional "fact" chunk,
// then "data" must follow. The voice format is PCM with 2 channels when the
// file has more than 1. False when a header read runs past the end or the
// data chunk is not where it must be.
bool ParseSoundEffectHeader(const uint8_t* file, size_t size, WaveInfo* info);

// The music reader: walks the RIFF chunks in any order, compares the tags and
// takes integer PCM (format tag 1, or the extensible tag with a PCM subtype).
bool ParseMusicWave(const uint8_t* file, size_t size, WaveInfo* info);

// The check a sound buffer makes of its format and size: 8 or 16 bits, 1 or 2
// channels, block align = channels × bytes per sample, 100..200000 samples
// per second, 4 bytes up to kMaxSoundBufferBytes.
bool IsPlayableFormat(const WaveFormat& format, uint32_t bytes);

// The whole data chunk fits in the file.
bool DataFits(const WaveInfo& info, size_t fileSize);

// Converts whole frames of PCM data to interleaved 16-bit stereo at
// `outRate` (linear interpolation). Mono is copied to both sides. False when
// the format is not playable or the result would exceed `maxOutFrames`.
bool ConvertToStereo(const WaveFormat& format, const uint8_t* data, uint32_t bytes, int outRate,
                     size_t maxOutFrames, std::vector<int16_t>* out);

// Reads a whole file of at most kMaxWaveFileBytes; false when it cannot be
// opened, is not a regular file, or is larger.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes);
