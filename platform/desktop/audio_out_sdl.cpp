// The audio output over SDL2: one device, 16-bit stereo, the caller's mix
// function as the device callback. SDL_AUDIODRIVER picks the driver (dummy
// or disk in tests).
#include <SDL.h>

#include "platform/audio_out.h"

namespace audio {
namespace {

SDL_AudioDeviceID device = 0;
int deviceFrames = 0;  // the buffer SDL reported when it opened the device
MixFunction mixFunction = nullptr;
void* mixUser = nullptr;

void Callback(void*, Uint8* stream, int len) {
    mixFunction(mixUser, reinterpret_cast<int16_t*>(stream), len / 4);
}

}  // namespace

bool OpenAudioOut(int rate, int bufferFrames, MixFunction mix, void* user) {
    if (device != 0 || !mix) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(bufferFrames);
    want.callback = Callback;
    mixFunction = mix;
    mixUser = user;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to what the hardware takes, so the
    // mix function always sees the rate and buffer asked for.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    deviceFrames = have.samples;
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void CloseAudioOut() {
    if (device == 0) return;
    SDL_CloseAudioDevice(device);
    device = 0;
    deviceFrames = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioOutIsOpen() { return device != 0; }

int AudioOutQueuedFrames() {
    // Queued sound (SDL_QueueAudio) would come on top; this device takes none.
    return device != 0 ? deviceFrames + static_cast<int>(SDL_GetQueuedAudioSize(device) / 4) : 0;
}

}  // namespace audio
