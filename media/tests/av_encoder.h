// Test media made on the spot with FFmpeg's encoders: short movies whose
// frames are solid colours (a top and a bottom half) with an optional sound
// track, and sound-only files, so no binary test files are needed.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace avtest {

struct Rgb {
    uint8_t r, g, b;
};

// One frame: the top half in one colour, the bottom half in another.
struct Frame {
    Rgb top;
    Rgb bottom;
};

struct MediaSpec {
    std::string container = "matroska";  // FFmpeg's muxer name
    std::string videoCodec = "ffv1";     // empty: no pictures
    int width = 32;
    int height = 24;
    int fps = 25;
    std::vector<Frame> frames;
    std::string audioCodec;  // empty: no sound
    int sampleRate = 22050;
    int channels = 2;
    int audioMs = 0;
    double toneHz = 441.0;   // a sine wave
    double amplitude = 0.25;  // of full scale
    int bitRate = 96000;      // of lossy sound coders
    // Options to the muxer, e.g. {"write_xing", "0"} for MP3 without a length header.
    std::vector<std::pair<std::string, std::string>> muxerOptions;
};

// Writes the file; false (with the reason in `error`) when FFmpeg refuses.
bool WriteMedia(const std::string& path, const MediaSpec& shape, std::string* error);

// Sets the duration a Matroska file states (in ms, its default scale) to
// `ms`; false when the file has no duration element.
bool StateMatroskaDuration(std::vector<uint8_t>* bytes, double ms);

}  // namespace avtest
