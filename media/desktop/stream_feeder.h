// StreamFeeder: a sound stream decoded ahead on a thread of its own into a
// ring, so that the mixer's audio callback only copies. File reads and
// decoding, slow or stuck as they may be, happen on that thread alone; seeks
// are requests it carries out.
#pragma once

#include <cstdint>
#include <memory>

#include "media/desktop/sound_stream.h"

class StreamFeeder {
public:
    // Decodes `stream` from where it stands, up to `ringFrames` ahead.
    StreamFeeder(std::unique_ptr<SoundStream> stream, uint32_t ringFrames);
    // Asks the thread to finish and returns without waiting for it: a read
    // that never returns holds up only that thread, which frees the stream
    // when it is done.
    ~StreamFeeder();
    StreamFeeder(const StreamFeeder&) = delete;
    StreamFeeder& operator=(const StreamFeeder&) = delete;

    // Any thread: the next Read hands out frames from `frame` on. What the
    // ring holds is dropped, unless it already starts there.
    void Seek(uint32_t frame);

    // Audio thread: fills `out` with up to `frames` frames and answers how
    // many count as played. Frames the decoder has not made yet are silence
    // that counts (the sound keeps its pace; the decoder skips as many), and
    // the first such gap is logged once. Until a seek is carried out nothing
    // counts, and at the end of the sound the answer is short with *ended set.
    // With `wait` (tests), it waits for the decoder instead of leaving gaps.
    int Read(int16_t* out, int frames, bool wait, bool* ended);

    // The stream's length: as stated, then as decoded.
    uint32_t Frames() const;

    struct Shared;

private:
    std::shared_ptr<Shared> shared;
};
