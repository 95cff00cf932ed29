// What sound, music and movies need from the rest of the engine: the media
// file lookup, the engine clock, input and the message pump. Start-up points
// these at the real functions; tests point them at fakes. The defaults use
// plain files and the host clock and see no input.
#pragma once

#include <cstdint>

#include "platform/window_handle.h"

struct ArchiveReader;
class MediaWindow;

struct MediaHooks {
    // The media-file lookup: 1 with the path to open in `out` (1024 bytes,
    // may alias `requested`), 0 when the file is nowhere.
    int (*resolveMediaFile)(ArchiveReader* reader, const char* requested, char* out);
    double (*timerMs)();                 // engine clock since start-up
    bool (*typedCharPending)();          // a newly typed character is there
    bool (*anyMouseButtonDown)();
    bool (*closeKeysDown)();             // Alt+F4 was made or is held: the program ends
    bool (*dispatchPendingMessages)();   // false when the program must end
    bool (*pointerVisible)();
    void (*showMousePointer)(bool visible);
    // The main window's drawing area, for scaling movies.
    void (*clientSize)(int32_t* width, int32_t* height);
    // Media windows; null when the file cannot be opened.
    MediaWindow* (*openMusicWindow)(const char* path);
    MediaWindow* (*openMovieWindow)(const char* path, WindowHandle parent);
};

MediaHooks& GetMediaHooks();
// Restores the defaults (tests).
void ResetMediaHooks();
