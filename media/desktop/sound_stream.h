// SoundStream: sound decoded while it plays, for music and a movie's sound
// track. The mixer pulls it on the audio thread under the mixer's lock, so a
// stream is never used by two threads at once.
#pragma once

#include <cstdint>

class SoundStream {
public:
    virtual ~SoundStream() = default;
    // Fills up to `frames` interleaved 16-bit stereo frames at the mixer's
    // rate and answers how many; fewer only at the end of the sound.
    virtual int Read(int16_t* out, int frames) = 0;
    // The frame the next Read starts at.
    virtual uint32_t Tell() const = 0;
    // Moves so that the next Read starts at `frame`; false when the sound
    // cannot be read again (it then reads as ended).
    virtual bool Seek(uint32_t frame) = 0;
    // The length the file states, in frames.
    virtual uint32_t Frames() const = 0;
};
