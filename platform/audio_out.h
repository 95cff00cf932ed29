// The audio output seam: one 16-bit stereo stream at a fixed rate, pulled from
// a mix function on the audio thread. media/ code includes only this header;
// platform/desktop/audio_out_sdl.cpp implements it over SDL2's audio device.
#pragma once

#include <cstdint>

namespace audio {

// Fills `frames` interleaved left/right samples. Runs on the audio thread.
using MixFunction = void (*)(void* user, int16_t* stereo, int frames);

// Opens the default output at `rate` with a device buffer of `bufferFrames`
// frames and starts pulling from `mix`. False when no output can be opened
// (no driver, no device); nothing is left open then.
bool OpenAudioOut(int rate, int bufferFrames, MixFunction mix, void* user);
void CloseAudioOut();
bool AudioOutIsOpen();
// The frames SDL says its own buffer holds: a buffer the mix function has
// filled waits behind this much before it is heard. 0 when closed.
int AudioOutQueuedFrames();

}  // namespace audio
