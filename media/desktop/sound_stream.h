// SoundStream: sound decoded while it plays, for music and a movie's sound
// track. Once the mixer has it, only its decoder thread uses it.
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
    // The length the file states, in frames; once read to its end from the
    // start, the length that really decoded.
    virtual uint32_t Frames() const = 0;
};
