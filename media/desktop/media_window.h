// MediaWindow: what the engine asks of a music or movie player, in the terms
// the engine's music and movie code uses (milliseconds, volume 0..1000).
#pragma once

#include <cstdint>

struct MediaRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

class MediaWindow {
public:
    virtual ~MediaWindow() = default;
    virtual int32_t Length() = 0;     // ms
    virtual int32_t Start() = 0;      // ms
    virtual int32_t Position() = 0;   // ms
    virtual int32_t Play() = 0;       // 0 on success
    virtual void SeekToStart() = 0;
    virtual void Stop() = 0;
    virtual void SetVolume(int32_t volume) = 0;  // 0..1000
    virtual MediaRect SourceRect() = 0;           // 0×0 without a picture
    virtual void PutDestRect(const MediaRect& rect) = 0;
    // Shows the current picture (movies); called by the movie loop.
    virtual void Present() {}
    // Whether everything the file holds has played, whatever length it
    // states; a player that knows only the stated length goes by that.
    virtual bool Ended() { return Position() >= Start() + Length(); }
};
