// The simulated button device "/dev/GPIO": the window's keys, the script and
// the test setter OR-ed into one little-endian word per read.
#include <SDL_keysym.h>

#include <bitset>
#include <cstring>

#include "platform/device/sim_input.h"
#include "platform/device/sim_internal.h"

namespace device::sim {
namespace {

struct ButtonSources {
    uint32_t test = 0;
    uint32_t script = 0;
    size_t readBytes = 4;
};

ButtonSources& Sources() {
    static ButtonSources sources;
    return sources;
}

struct KeyButton {
    int key;
    uint32_t buttons;
};

constexpr KeyButton kKeyButtons[] = {
    {SDLK_UP, kSimUp}, {SDLK_DOWN, kSimDown}, {SDLK_LEFT, kSimLeft}, {SDLK_RIGHT, kSimRight},
    {SDLK_KP7, kSimUpLeft}, {SDLK_KP9, kSimUpRight}, {SDLK_KP1, kSimDownLeft}, {SDLK_KP3, kSimDownRight},
    {SDLK_z, kSimA}, {SDLK_x, kSimB}, {SDLK_a, kSimX}, {SDLK_s, kSimY},
    {SDLK_q, kSimL}, {SDLK_w, kSimR}, {SDLK_RETURN, kSimStart}, {SDLK_RSHIFT, kSimSelect},
    {SDLK_PAGEUP, kSimVolumeUp}, {SDLK_PLUS, kSimVolumeUp}, {SDLK_KP_PLUS, kSimVolumeUp},
    {SDLK_PAGEDOWN, kSimVolumeDown}, {SDLK_MINUS, kSimVolumeDown}, {SDLK_KP_MINUS, kSimVolumeDown},
    {SDLK_SPACE, kSimStickPush}, {SDLK_ESCAPE, kSimVolumeUp | kSimVolumeDown},
};

class ButtonNode : public DeviceFile {
public:
    ssize_t Read(void* buffer, size_t size) override {
        // A read takes device time, so a program spinning on the buttons
        // moves the clock and the script.
        ClockPoll();
        ScriptButtonsRead();
        const uint32_t word = CurrentButtonWord();
        const uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                                  static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
        size_t count = Sources().readBytes < size ? Sources().readBytes : size;
        if (count > sizeof bytes) count = sizeof bytes;
        std::memcpy(buffer, bytes, count);
        return static_cast<ssize_t>(count);
    }
    // The device takes writes (it is opened read-write) and ignores them.
    ssize_t Write(const void*, size_t size) override { return static_cast<ssize_t>(size); }
};

}  // namespace

uint32_t HostButtons(const HostInput& input) {
    const std::bitset<512> held = input.keysDown | input.keysTapped;
    uint32_t word = 0;
    for (const KeyButton& key : kKeyButtons)
        if (key.key >= 0 && static_cast<size_t>(key.key) < held.size() && held[key.key]) word |= key.buttons;
    if (input.quitRequested) word |= kSimVolumeUp | kSimVolumeDown;
    return word;
}

void SetTestButtons(uint32_t word) { Sources().test = word; }
void SetScriptButtons(uint32_t word) { Sources().script = word; }
void SetButtonReadBytes(size_t bytes) { Sources().readBytes = bytes; }

uint32_t CurrentButtonWord() {
    PumpHostEvents();
    return HostButtons(CurrentHostInput()) | Sources().script | Sources().test;
}

std::unique_ptr<DeviceFile> OpenButtonNode() { return std::make_unique<ButtonNode>(); }

}  // namespace device::sim
