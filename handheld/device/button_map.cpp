// Decode of the button word into joystick 0 and the scan-code key map.
#include "handheld/device/button_map.h"

namespace {

int Held(uint32_t word, uint32_t bits) { return (word & bits) != 0 ? 1 : 0; }

// Joystick buttons 0..10 in order.
constexpr uint32_t kJoystickButtons[] = {
    kButtonA, kButtonB, kButtonX, kButtonY, kButtonStickPush, kButtonStart,
    kButtonSelect, kButtonVolumeDown, kButtonVolumeUp, kButtonL, kButtonR,
};
constexpr int kJoystickButtonCount = sizeof(kJoystickButtons) / sizeof(kJoystickButtons[0]);

// Buttons by their joystick number, as the key map names them.
enum JoystickButton { kJbA, kJbB, kJbX, kJbY, kJbStick, kJbStart, kJbSelect, kJbVolDown, kJbVolUp, kJbL, kJbR };

}  // namespace

void DecodeButtonWord(uint32_t word, DIJOYSTATE& state) {
    state = DIJOYSTATE{};
    for (uint32_t& pov : state.rgdwPOV) pov = 0xFFFFFFFFu;

    int x = Held(word, kButtonDownRight | kButtonRight | kButtonUpRight) -
            Held(word, kButtonUpLeft | kButtonLeft | kButtonDownLeft);
    int y = Held(word, kButtonDownLeft | kButtonDown | kButtonDownRight) -
            Held(word, kButtonUp | kButtonUpLeft | kButtonUpRight);
    // A diagonal bit held with a plain direction counts as that direction.
    if (x != 0 && y != 0) {
        const bool vertical = Held(word, kButtonUp | kButtonDown) != 0;
        const bool horizontal = Held(word, kButtonLeft | kButtonRight) != 0;
        if (vertical && !horizontal) x = 0;
        if (horizontal && !vertical) y = 0;
    }
    state.lX = x;
    state.lY = y;
    state.lRx = Held(word, kButtonR) - Held(word, kButtonL);
    state.lRz = Held(word, kButtonVolumeDown) - Held(word, kButtonVolumeUp);
    for (int i = 0; i < kJoystickButtonCount; ++i)
        state.rgbButtons[i] = static_cast<uint8_t>(Held(word, kJoystickButtons[i]));
}

bool ButtonKeyDown(uint32_t word, int32_t scanCode) {
    DIJOYSTATE state;
    DecodeButtonWord(word, state);
    const uint8_t* b = state.rgbButtons;
    switch (scanCode & 0xFF) {
        case 1: return b[kJbVolDown] && b[kJbVolUp];  // Escape: both volume buttons
        case 15: return b[kJbSelect];                 // Tab
        case 17: case 58: return b[kJbY];             // W, Caps Lock
        case 28: return b[kJbStart];                  // Enter
        case 29: case 31: return b[kJbX];             // left Ctrl, S
        case 30: case 44: return b[kJbA];             // A, Z
        case 32: case 45: return b[kJbB];             // D, X
        case 42: return b[kJbL];                      // left Shift
        case 54: return b[kJbR];                      // right Shift
        case 57: return b[kJbStick];                  // Space
        case 200: return state.lY < 0;                // Up
        case 208: return state.lY > 0;                // Down
        case 203: return state.lX < 0;                // Left
        case 205: return state.lX > 0;                // Right
        case 201: return b[kJbVolUp];                 // Page Up
        case 209: return b[kJbVolDown];               // Page Down
        default: return false;
    }
}

uint8_t ButtonScanCodeToChar(int32_t scanCode) {
    int32_t c = scanCode;
    switch (scanCode) {
        case 14: c = 8; break;
        case 28: case 156: c = 10; break;
        case 29: case 42: case 54: case 56: case 58: case 69: case 221: c = 0; break;
        default: break;
    }
    if (c < 32 && c != 8 && c != 10) c = 0;
    return static_cast<uint8_t>(c);
}
