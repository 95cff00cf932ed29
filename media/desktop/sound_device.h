// SoundDevice: the desktop program's sound output (22050 Hz, 16-bit stereo)
// and the mixer its voices play through. One exists per program; start-up
// creates it, shutdown deletes it after the slots.
#pragma once

#include <cstdint>

#include "platform/window_handle.h"

class SoundMixer;

struct SoundCaps {
    uint32_t size = 0;            // 96 once filled
    uint32_t primaryRate = 0;     // output samples per second
    uint32_t maxVoices = 0;       // voices the mixer can hold
    uint32_t freeVoices = 0;
};

class SoundDevice {
public:
    static constexpr int kRate = 22050;
    static constexpr int kBufferFrames = 256;  // device buffer: ~11.6 ms

    SoundDevice();
    ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // 1 when the output plays; 0 when it cannot be opened (every load then
    // answers 0 and every play -1).
    int32_t CreateSoundDevice(WindowHandle window);
    // The output follows no window here; kept for the window hand-over.
    void SetSoundWindow(WindowHandle window);
    int32_t ReadSoundCaps();

    // Null until CreateSoundDevice succeeded: "no live output".
    SoundMixer* Mixer() const { return mixer; }
    const SoundCaps& Caps() const { return caps; }
    WindowHandle Window() const { return window; }

    // Tests: a device whose mixer is pulled by the caller instead of an
    // output device and waits for the streams' decoders, so what plays is
    // deterministic.
    int32_t CreateWithoutOutput();

private:
    SoundMixer* mixer = nullptr;
    bool outputOpen = false;
    WindowHandle window = 0;
    SoundCaps caps;
};
