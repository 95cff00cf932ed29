// Decoding of music and movie files through FFmpeg: a whole audio track into
// 16-bit stereo at the output rate, and video frame by frame into RGBA. The
// one place that knows FFmpeg; files are untrusted, so every failure is an
// answer, never a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Decodes the first audio track of a file into interleaved 16-bit stereo at
// `rate`. False when the file cannot be opened, has no audio track, nothing
// of it decodes, the result would exceed `maxFrames`, or its header states
// pictures beyond the pixel budget of pictures (kMaxPicturePixels).
bool DecodeAudioFile(const char* path, int rate, size_t maxFrames, std::vector<int16_t>* samples);

// The video track of a file, decoded frame by frame in presentation order.
class VideoDecoder {
public:
    // Pictures larger than this on a side are scaled down to fit.
    static constexpr int32_t kMaxSide = 4096;

    // Null when the file has no video track that decodes, or its pictures
    // are beyond the pixel budget of pictures (kMaxPicturePixels).
    static std::unique_ptr<VideoDecoder> Open(const char* path);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    int32_t SourceWidth() const;
    int32_t SourceHeight() const;
    // Size of the converted pixels (the source, scaled down beyond kMaxSide).
    int32_t Width() const;
    int32_t Height() const;
    // The stated length of the file in ms; 0 when it states none.
    double LengthMs() const;
    // The time from one frame to the next as the file states it.
    double FrameStepMs() const;

    // Decodes the next frame and answers its time from the start in ms;
    // false at the end of the track or when the rest does not decode.
    bool DecodeNext(double* timeMs);
    // The last decoded frame as RGBA, Width() × Height(), bottom row first
    // (the renderer's texture orientation), rows RowPixels() apart. Null
    // before the first frame.
    const uint8_t* ConvertFrame();
    int32_t RowPixels() const;
    // Back to the first frame; false when the file cannot be read again.
    bool Rewind();

    struct State;

private:
    explicit VideoDecoder(std::unique_ptr<State> state);
    std::unique_ptr<State> state;
};
