// InputDevice: set-up of the keyboard, mouse and joysticks, the key test, the
// mouse sample at both cooperative levels, joystick reads and force, and the
// typed-character decode. The platform seam stands in for the devices.
#include "media/desktop/input_device.h"

#include <cstring>
#include <string>

#include "runtime/convert.h"
#include "runtime/error_log.h"

using platform::Windows;

namespace {

// Virtual-key codes of the plain mouse-button query.
constexpr int kVkLeftButton = 1;
// These are the values handed to AsyncKeyState for the three buttons when no mouse device exists.
constexpr int kVkRightButton = 2;
constexpr int kVkMiddleButton = 4;

// The spot the hidden cursor is put back to after each sample without a mouse device.
constexpr int kCursorHome = 200;

// One run of consecutive scan codes from firstScanCode; only the first count entries of
// virtualKeys are used, so count stays within 12 and firstScanCode + count within the 256-entry
// table.
struct ScanCodeRange {
    uint8_t firstScanCode;
    uint8_t count;
    uint8_t virtualKeys[12];
};

// Virtual keys of a German QWERTZ layout, for asking the plain key query
// about a scan code when no keyboard device exists.
constexpr ScanCodeRange kVirtualKeyTable[] = {
    {0, 2, {13, 27}},
    {2, 10, {49, 50, 51, 52, 53, 54, 55, 56, 57, 48}},
    {12, 4, {219, 221, 8, 9}},
    {16, 10, {81, 87, 69, 82, 84, 90, 85, 73, 79, 80}},
    {26, 4, {186, 187, 13, 17}},
    {30, 9, {65, 83, 68, 70, 71, 72, 74, 75, 76}},
    {39, 5, {192, 222, 220, 16, 191}},
    {44, 7, {89, 88, 67, 86, 66, 78, 77}},
    {51, 8, {188, 190, 189, 16, 106, 18, 32, 0}},
    {59, 10, {112, 113, 114, 115, 116, 117, 118, 119, 120, 121}},
    {69, 2, {144, 145}},
    {71, 4, {103, 104, 105, 109}},
    {75, 4, {100, 101, 102, 107}},
    {79, 5, {97, 98, 99, 96, 110}},
    {86, 3, {226, 122, 123}},
    {156, 1, {28}},
    {157, 1, {17}},
    {181, 1, {111}},
    {184, 1, {18}},
    {199, 3, {36, 38, 33}},
    {203, 1, {37}},
    {205, 1, {39}},
    {207, 5, {35, 40, 34, 45, 46}},
    {219, 3, {91, 92, 93}},
};

// Reduces wheel travel to -1, 0 or 1, so a sample reports the wheel's direction only, never its
// distance.
int16_t Sign(int32_t value) { return static_cast<int16_t>(value > 0 ? 1 : (value < 0 ? -1 : 0)); }

// Tests the index against the slot arrays, not against joystickCount, so an empty slot below
// kMaxJoysticks passes.
bool ValidJoystick(int32_t joystick) { return joystick >= 0 && joystick < kMaxJoysticks; }

// Keeps at most kJoystickNameSize - 1 bytes and always terminates; with a size of 32, a
// 40-character name keeps 31 characters.
void CopyName(char* to, const std::string& from) {
    size_t length = from.size() < kJoystickNameSize - 1 ? from.size() : kJoystickNameSize - 1;
    std::memcpy(to, from.data(), length);
    to[length] = 0;
}

}  // namespace

InputDevice::InputDevice() = default;

// Undoes set-up only while a window system exists; each open joystick is closed and its slot
// zeroed.
InputDevice::~InputDevice() {
    if (!platform::HasWindowSystem()) return;
    platform::WindowSystem& windows = Windows();
    // Leave the mouse shared and the cursor shown where the engine had it.
    if (hasMouse) {
        // The same level ApplyPointerSetting sets for a shown pointer, so the mouse is left
        // shared.
        mouseLevel = 6;
        windows.SetMouseExclusive(window, false);
    }
    // The cursor is moved to the tracked position only when it was hidden, as in
    // ApplyPointerSetting.
    if (pointerVisible == 0) windows.SetCursorPosition(window, mouseX, mouseY);
    windows.ShowCursor(true);
    pointerVisible = 1;
    for (platform::JoystickId& joystick : joysticks) {
        if (joystick) windows.CloseJoystick(joystick);
        joystick = 0;
    }
}

// Answers 1 or a failure code; a later failure overwrites an earlier one, so a mouse failure hides
// a keyboard one. The unnamed argument is not used.
int32_t InputDevice::InitInput(WindowHandle inputWindow, uintptr_t, bool exclusiveMouse) {
    platform::WindowSystem& windows = Windows();
    int32_t result = 1;
    hasInputDevices = windows.OpenInputDevices();
    if (!hasInputDevices) {
        AppendErrorLog("No DX_Input");
        result = kNoInputDevices;
    }
    window = inputWindow;
    // The tracked position keeps its earlier value when the cursor cannot be read.
    int x = mouseX, y = mouseY;
    if (windows.GetCursorPosition(window, &x, &y)) {
        mouseX = x;
        mouseY = y;
    }

    if (!hasInputDevices) {
        // Plain joysticks; the name table holds ten, so no more are counted.
        int count = windows.PlainJoystickCount();
        // Clamped to 0..kMaxJoysticks, so a negative count becomes 0.
        joystickCount = count < 0 ? 0 : (count > kMaxJoysticks ? kMaxJoysticks : count);
        // Only slots 0 and 1 are cleared, the two that ReadJoystick's plain read serves when a
        // slot holds no device.
        joysticks[0] = joysticks[1] = 0;
        for (int i = 0; i < joystickCount; ++i) CopyName(joystickNames[i], windows.PlainJoystickName(i));
        // Also marks the keyboard absent, so KeyDown takes the async query through the virtual-key
        // table.
        BuildScanCodeTable(false);
        return result;
    }

    platform::DeviceSetup keyboard = windows.OpenKeyboard(window);
    // A keyboard that opened but was not acquired still counts as present, so KeyDown reads its
    // state array.
    hasKeyboard = keyboard != platform::kDeviceMissing;
    if (keyboard == platform::kDeviceNotAcquired) {
        // The device stays in use; each poll acquires it again.
        AppendErrorLog("No DX_KB");
        result = kKeyboardNotAcquired;
    }
    BuildScanCodeTable(hasKeyboard);
    // The cursor counts as hidden from here unless the shared-mouse branch below shows it.
    pointerVisible = 0;

    if (exclusiveMouse) {
        platform::DeviceSetup mouse = windows.OpenMouse(window, true);
        if (mouse != platform::kDeviceMissing) {
            hasMouse = true;
            // Only the exclusive open records a mouse; it counts as present even when not
            // acquired.
            mouseLevel = 5;
            if (mouse == platform::kDeviceNotAcquired) {
                AppendErrorLog("No DX_Mouse");
                result = kMouseSetupFailed;
            }
        }
    } else {
        windows.SetCursorPosition(window, mouseX, mouseY);
        windows.ShowCursor(true);
        pointerVisible = 1;
    }

    // Joysticks that cannot be prepared are skipped; the next takes the slot.
    int attached = windows.JoystickDeviceCount();
    joystickCount = 0;
    // Slots fill densely from 0 in device order; if device 1 of 3 fails, devices 0 and 2 take
    // slots 0 and 1.
    for (int i = 0; i < attached && joystickCount < kMaxJoysticks; ++i) {
        platform::JoystickId joystick = windows.OpenJoystick(i, window);
        if (!joystick) continue;
        joysticks[joystickCount] = joystick;
        CopyName(joystickNames[joystickCount], windows.JoystickName(joystick));
        ++joystickCount;
    }
    return result;
}

// With a device each scan code maps to itself; without one, every code starts at 255 and the table
// runs overwrite the codes they cover.
void InputDevice::BuildScanCodeTable(bool hasKeyboardDevice) {
    if (hasKeyboardDevice) {
        for (int i = 0; i < 256; ++i) scanCodeTable[i] = static_cast<uint16_t>(i);
        return;
    }
    hasKeyboard = false;
    for (uint16_t& entry : scanCodeTable) entry = 255;
    for (const ScanCodeRange& range : kVirtualKeyTable)
        for (int i = 0; i < range.count; ++i) scanCodeTable[range.firstScanCode + i] = range.virtualKeys[i];
}

// Refreshes keyState; KeyDown reads that array only when a keyboard device exists.
void InputDevice::PollKeyboard() {
    if (hasKeyboard)
        Windows().GetKeyboardState(keyState);
    else
        Windows().GetVirtualKeyState(keyState);
}

bool InputDevice::KeyDown(int32_t scanCode) {
    // Only the low byte counts, so 256 wraps onto 0. A device key is down when bit 0x80 of its
    // state byte is set; otherwise the async query gets the mapped virtual key.
    const int key = scanCode & 0xFF;
    if (hasKeyboard) return (keyState[key] & 0x80) != 0;
    return Windows().AsyncKeyState(scanCodeTable[key]);
}

bool InputDevice::TakeEscapePress() {
    // The plain key query already counts a press since the last query.
    if (!hasKeyboard) return false;
    platform::WindowSystem& windows = Windows();
    // Both presses are taken on each call, so none is left for a later frame.
    const bool escape = windows.TakeKeyPress(1);
    const bool key129 = windows.TakeKeyPress(129);
    return escape || key129;
}

bool InputDevice::TakeCloseChord() {
    // Without a device both scan codes are tested as held at this moment, through KeyDown.
    if (!hasKeyboard) return KeyDown(56) && KeyDown(62);
    return Windows().TakeCloseChord();
}

// Motion is the difference from the tracked position, which then moves to the cursor; tracked
// 100,50 and cursor 103,48 give dx 3 and dy -2.
void InputDevice::TakeCursorSample(MouseSample& sample) {
    int x = mouseX, y = mouseY;
    Windows().GetCursorPosition(window, &x, &y);
    sample.dx = static_cast<int16_t>(x - mouseX);
    sample.dy = static_cast<int16_t>(y - mouseY);
    mouseX = x;
    mouseY = y;
}

// Only the first call after newSample is set reads motion and keeps it in lastDx, lastDy and
// lastWheel; later calls repeat those values while buttons are read fresh each time.
uint8_t InputDevice::ReadMouseDevice(MouseSample& sample) {
    platform::WindowSystem& windows = Windows();
    // Within one frame the motion stays that of the frame's first sample.
    if (!newSample) {
        sample.dx = lastDx;
        sample.dy = lastDy;
        sample.wheel = lastWheel;
    }

    if (hasMouse) {
        platform::MouseMotion motion;
        uint32_t buttons = 0;
        const bool exclusive = mouseLevel == 5;
        // A failed read sets the cooperative level again and reads once more.
        if (!windows.ReadMouse(&motion, &buttons)) {
            if (!windows.SetMouseExclusive(window, exclusive)) {
                windows.SetMouseExclusive(window, exclusive);
                sample = MouseSample{};
                return 0;
            }
            if (!windows.ReadMouse(&motion, &buttons)) return 1;
        }
        if (newSample) {
            newSample = 0;
            sample.wheel = Sign(motion.wheel);
            // With the pointer shown, motion comes from the cursor rather than the device, so it
            // matches what is on screen.
            if (pointerVisible) {
                TakeCursorSample(sample);
            } else {
                sample.dx = static_cast<int16_t>(motion.dx);
                sample.dy = static_cast<int16_t>(motion.dy);
                // With the pointer hidden, the device's relative motion also advances the tracked
                // position.
                mouseX += sample.dx;
                mouseY += sample.dy;
            }
            lastDx = sample.dx;
            lastDy = sample.dy;
            lastWheel = sample.wheel;
        }
        sample.left = (buttons & platform::kMouseLeft) ? 1 : 0;
        sample.right = (buttons & platform::kMouseRight) ? 1 : 0;
        sample.middle = (buttons & platform::kMouseMiddle) ? 1 : 0;
        return 1;
    }

    if (newSample) {
        newSample = 0;
        if (pointerVisible) {
            TakeCursorSample(sample);
        } else {
            // The hidden cursor is measured from and put back to one spot.
            int x = kCursorHome, y = kCursorHome;
            windows.GetScreenCursorPosition(&x, &y);
            windows.SetScreenCursorPosition(kCursorHome, kCursorHome);
            sample.dx = static_cast<int16_t>(x - kCursorHome);
            sample.dy = static_cast<int16_t>(y - kCursorHome);
            mouseX += sample.dx;
            mouseY += sample.dy;
        }
        // The deviceless path has no wheel, so its wheel is always 0.
        sample.wheel = 0;
        lastDx = sample.dx;
        lastDy = sample.dy;
        lastWheel = sample.wheel;
    }
    sample.left = windows.AsyncKeyState(kVkLeftButton) ? 1 : 0;
    sample.right = windows.AsyncKeyState(kVkRightButton) ? 1 : 0;
    sample.middle = windows.AsyncKeyState(kVkMiddleButton) ? 1 : 0;
    return 1;
}

// Sets newSample first, so this also takes a fresh motion sample and replaces lastDx, lastDy and
// lastWheel.
uint8_t InputDevice::AnyMouseButtonDown() {
    newSample = 1;
    MouseSample sample;
    ReadMouseDevice(sample);
    return (sample.left || sample.right || sample.middle) ? 1 : 0;
}

// With a mouse device, a shown pointer shares the mouse (level 6) and a hidden one takes it
// exclusively (level 5).
void InputDevice::ApplyPointerSetting(bool visible) {
    platform::WindowSystem& windows = Windows();
    if (hasMouse) {
        mouseLevel = visible ? 6 : 5;
        windows.SetMouseExclusive(window, !visible);
    }
    if (visible) {
        if (pointerVisible == 0) windows.SetCursorPosition(window, mouseX, mouseY);
        windows.ShowCursor(true);
    } else {
        windows.ShowCursor(false);
    }
    pointerVisible = visible ? 1 : 0;
}

uint8_t InputDevice::ReadJoystick(DIJOYSTATE& state, int32_t joystick) {
    // Answers 0 only for an index out of range or, without a device, an index above 1.
    if (!ValidJoystick(joystick)) return 0;
    platform::WindowSystem& windows = Windows();
    if (platform::JoystickId device = joysticks[joystick]) {
        if (!windows.ReadJoystick(device, &state)) {
            windows.ReacquireJoystick(device, window);
            windows.ReadJoystick(device, &state);
        }
        return 1;
    }
    // Without a device only joysticks 0 and 1 have the plain read.
    if (joystick > 1) return 0;
    state = DIJOYSTATE{};
    platform::PlainJoystick plain;
    // A failed plain read answers 1 with state all zero.
    if (!windows.ReadPlainJoystick(joystick, &plain)) return 1;
    state.lX = static_cast<int32_t>(plain.x);
    state.lY = static_cast<int32_t>(plain.y);
    state.lZ = static_cast<int32_t>(plain.z);
    state.rgdwPOV[0] = plain.pov;
    // Each of the low eight button bits goes to its own byte as the masked bit value, so bit 3 set
    // gives 8.
    for (int n = 0; n < 8; ++n) state.rgbButtons[n] = static_cast<uint8_t>(plain.buttons & (1u << n));
    return 1;
}

void InputDevice::SetJoystickForce(int32_t joystick, int32_t iterations, float durationMs, float x, float y) {
    // Nothing happens for an empty slot or a joystick without force feedback.
    if (!ValidJoystick(joystick) || !joysticks[joystick]) return;
    platform::WindowSystem& windows = Windows();
    if (!windows.JoystickHasForce(joysticks[joystick])) return;
    // NaN counts as 0; the force is limited to the unit square.
    auto limit = [](float v) { return v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : (v == v ? v : 0.0f)); };
    x = limit(x);
    y = limit(y);
    platform::JoystickForce force;
    const int32_t duration = DoubleToInt(durationMs);
    force.durationMs = duration > 0 ? static_cast<uint32_t>(duration) : 0;
    // Direction scales each limited axis to the range -32767..32767.
    force.directionX = DoubleToInt(x * 32767.0);
    force.directionY = DoubleToInt(y * 32767.0);
    // Magnitude is half of 10000 times the squared length: x 1, y 0 gives 5000; x 1, y 1 gives
    // 10000.
    force.magnitude = DoubleToInt((static_cast<double>(x) * x + static_cast<double>(y) * y) * 10000.0 * 0.5);
    force.iterations = iterations;
    windows.StartJoystickForce(joysticks[joystick], force);
}

const char* InputDevice::GetJoystickName(int32_t joystick) const {
    // Out of range answers an empty string, never null.
    if (joystick < 0 || joystick >= joystickCount) return "";
    return joystickNames[joystick];
}

// Code 14 gives 8, codes 28 and 156 give 10, and the listed codes give 0; any other code goes to
// the layout with the current Shift state, and answers outside 32..255 give 0.
uint8_t InputDevice::ScanCodeToChar(int32_t scanCode) {
    const int code = scanCode & 0xFF;
    if (code == 14) return 8;
    if (code == 28 || code == 156) return 10;
    switch (code) {
        case 29: case 42: case 54: case 56: case 58: case 69: case 221:
            return 0;
        default:
            break;
    }
    const bool shift = KeyDown(42) || KeyDown(54);
    const int character = Windows().KeyCharacter(static_cast<uint8_t>(code), shift);
    if (character < 32 || character > 255) return 0;
    return static_cast<uint8_t>(character);
}

// The first key down that types something, upper-cased a-z under Shift.
uint8_t InputDevice::NewTypedChar() {
    PollKeyboard();
    uint8_t found = 0;
    // Scans codes upward and stops at the first held key that yields a character; a held key
    // yielding 0 does not stop the scan.
    for (int code = 0; code < 255 && !found; ++code)
        if (KeyDown(code)) found = ScanCodeToChar(code);
    // Subtracting 32 turns 'a'..'z' into 'A'..'Z'.
    if (found >= 'a' && found <= 'z' && (KeyDown(42) || KeyDown(54))) found = static_cast<uint8_t>(found - 32);
    return found;
}

// Reports a character once per change: a held key answers on the first call and 0 after. A call
// that sees no key stores 0, so the same key pressed again is reported again.
uint8_t InputDevice::ReadTypedChar() {
    const uint8_t typed = NewTypedChar();
    if (typed == lastTypedChar) return 0;
    lastTypedChar = typed;
    return typed;
}

// Shares lastTypedChar with ReadTypedChar, so this consumes the character: a following
// ReadTypedChar for the same held key answers 0.
uint8_t InputDevice::TypedCharPending() {
    const uint8_t typed = NewTypedChar();
    if (typed == lastTypedChar) return 0;
    lastTypedChar = typed;
    return typed != 0 ? 1 : 0;
}
