// The handheld's buttons as the engine sees them: the bits of the button
// word, its decode into joystick 0, the fixed key map from scan codes onto
// buttons and the character each scan code types.
#pragma once

#include <cstdint>

#include "handheld/device/input_types.h"

// Bits of the word read from the button device (set = pressed).
enum ButtonBit : uint32_t {
    kButtonUp = 1u << 0,
    kButtonUpLeft = 1u << 1,
    kButtonLeft = 1u << 2,
    kButtonDownLeft = 1u << 3,
    kButtonDown = 1u << 4,
    kButtonDownRight = 1u << 5,
    kButtonRight = 1u << 6,
    kButtonUpRight = 1u << 7,
    kButtonStart = 1u << 8,
    kButtonSelect = 1u << 9,
    kButtonL = 1u << 10,
    kButtonR = 1u << 11,
    kButtonA = 1u << 12,
    kButtonB = 1u << 13,
    kButtonX = 1u << 14,
    kButtonY = 1u << 15,
    kButtonVolumeUp = 1u << 16,
    kButtonVolumeDown = 1u << 17,
    kButtonStickPush = 1u << 18,
};

// Joystick 0 from the button word: X and Y are -1, 0 or 1 (y grows
// downwards), Rx is R - L, Rz is volume down - volume up, and buttons 0..10
// are A, B, X, Y, stick push, Start, Select, volume down, volume up, L, R
// (1 or 0). Every other field reads as at rest: zero axes and buttons, and
// centred points of view (so the hat queries read 0).
void DecodeButtonWord(uint32_t word, DIJOYSTATE& state);

// Whether the key with this scan code (its low 8 bits) reads as down for the
// button word; codes outside the map never do.
bool ButtonKeyDown(uint32_t word, int32_t scanCode);

// The character a scan code types: 8 for Backspace, 10 for both Enter keys,
// 0 for the modifier keys, else the code itself; results below 32 other than
// 8 and 10 become 0.
uint8_t ButtonScanCodeToChar(int32_t scanCode);
