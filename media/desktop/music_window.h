// The music player behind PLAYMUSIC: a file of any format the decoder reads
// (WAV, OGG, MP3, ...), decoded as it plays on one mixer voice, answering in
// the media window's terms (ms, 0..1000).
#pragma once

#include "media/desktop/media_window.h"

class SoundMixer;

// Null when the file cannot be read or decoded, or there is no mixer.
MediaWindow* OpenMusicWindow(SoundMixer* mixer, const char* path);
