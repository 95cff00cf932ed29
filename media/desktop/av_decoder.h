// Decoding of music and movie files through FFmpeg: an audio track into
// 16-bit stereo at the output rate as it plays, and video frame by frame into
// RGBA. The one place that knows FFmpeg; files are untrusted, so every
// failure is an answer, never a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "media/desktop/sound_stream.h"

// The first audio track of a file as a sound stream: decoded a packet at a
// time as it is read, so memory stays small whatever the length.
class AudioStream : public SoundStream {
public:
    // Null when the file cannot be opened, has no audio track, its first
    // sound does not decode, or its header states pictures beyond the pixel
    // budget of pictures (kMaxPicturePixels).
    static std::unique_ptr<AudioStream> Open(const char* path, int rate);
    ~AudioStream() override;
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    int Read(int16_t* out, int frames) override;
    uint32_t Tell() const override;
    bool Seek(uint32_t frame) override;
    // The file's stated length (or, when it states none, the end of its last
    // packet) at the output rate; once read to its end from the start, the
    // length that really decoded.
    uint32_t Frames() const override;

    struct State;

private:
    explicit AudioStream(std::unique_ptr<State> state);
    std::unique_ptr<State> state;
};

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
