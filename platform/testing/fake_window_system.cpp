// The scripted window system for tests.
#include "platform/testing/fake_window_system.h"

#include <algorithm>

namespace platform {

// Lays each row on consecutive scan codes from its first code: "qwertyuiop" from 16 puts 'q' at 16
// and 'p' at 25, "1234567890-" from 2 puts '-' at 12; every code not set here stays 0.
FakeWindowSystem::FakeWindowSystem() {
    const char* rows[] = {"1234567890-", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
    const int firstCodes[] = {2, 16, 30, 44};
    for (int row = 0; row < 4; ++row)
        for (int i = 0; rows[row][i]; ++i) characters[firstCodes[row] + i] = rows[row][i];
    characters[52] = '.';
    characters[57] = ' ';
}

// Only the name is kept and the handle is dropped, so Traced matches "ShowWindow" whichever window
// it was for.
void FakeWindowSystem::Record(const std::string& what, uintptr_t) { trace.push_back(what); }

bool FakeWindowSystem::Traced(const std::string& entry) const {
    return std::find(trace.begin(), trace.end(), entry) != trace.end();
}

// The call is recorded even when it fails; a failed create returns 0 without using up a handle,
// and handles count up from 0x100 and are never reused.
WindowHandle FakeWindowSystem::CreateWindow(const WindowSpec& layout) {
    Record("CreateWindow", 0);
    if (failCreateWindow) return 0;
    WindowHandle handle = nextHandle_++;
    Window window;
    window.title = layout.title ? layout.title : "";
    window.style = layout.style;
    window.x = layout.x;
    window.y = layout.y;
    window.width = layout.clientWidth;
    window.height = layout.clientHeight;
    window.proc = layout.proc;
    windows[handle] = window;
    return handle;
}

// Recorded even for unknown handles; the result tells whether the window existed.
bool FakeWindowSystem::DestroyWindow(WindowHandle window) {
    Record("DestroyWindow", window);
    return windows.erase(window) != 0;
}

// The IsWindow check keeps windows[] from inserting a default Window for an unknown handle, which
// would make IsWindow true afterwards.
void FakeWindowSystem::SetWindowText(WindowHandle window, const char* text) {
    if (IsWindow(window)) windows[window].title = text ? text : "";
}

std::string FakeWindowSystem::GetWindowText(WindowHandle window) {
    return IsWindow(window) ? windows[window].title : std::string();
}

void FakeWindowSystem::ShowWindow(WindowHandle window, bool show) {
    Record(show ? "ShowWindow" : "HideWindow", window);
    if (IsWindow(window)) windows[window].visible = show;
}

bool FakeWindowSystem::IsWindowVisible(WindowHandle window) { return IsWindow(window) && windows[window].visible; }

void FakeWindowSystem::SetWindowStyle(WindowHandle window, uint32_t style) {
    if (IsWindow(window)) windows[window].style = style;
}

void FakeWindowSystem::PlaceWindow(WindowHandle window, int x, int y, int width, int height, bool) {
    if (!IsWindow(window)) return;
    Window& w = windows[window];
    w.x = x;
    w.y = y;
    w.width = width;
    w.height = height;
}

bool FakeWindowSystem::GetWindowPosition(WindowHandle window, int* x, int* y) {
    if (!IsWindow(window)) return false;
    *x = windows[window].x;
    *y = windows[window].y;
    return true;
}

bool FakeWindowSystem::GetClientSize(WindowHandle window, int* width, int* height) {
    if (!IsWindow(window)) return false;
    *width = windows[window].width;
    *height = windows[window].height;
    return true;
}

bool FakeWindowSystem::ChangeDisplayMode(WindowHandle, int, int, int) {
    Record("ChangeDisplayMode", 0);
    return allowDisplayModes;
}

// Delivers only the oldest message posted for this window and leaves the others queued in order;
// the message is removed even when the window is gone or has no proc, lParam is always 0, and true
// means a message was taken.
bool FakeWindowSystem::DispatchOneMessage(WindowHandle window) {
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (it->window != window) continue;
        Pending message = *it;
        pending_.erase(it);
        if (IsWindow(window) && windows[window].proc) windows[window].proc(window, message.message, message.wParam, 0);
        return true;
    }
    return false;
}

// The context is derived from the handle, so window 0x100 gets 0x1100; unknown windows get 0.
GlContext FakeWindowSystem::CreateGlContext(WindowHandle window) {
    Record("CreateGlContext", window);
    return IsWindow(window) ? 0x1000 + window : 0;
}

// A null context succeeds for any window; any other context needs the window to exist.
bool FakeWindowSystem::MakeCurrent(WindowHandle window, GlContext context) {
    Record("MakeCurrent", window);
    return context == 0 || IsWindow(window);
}

void FakeWindowSystem::SwapBuffers(WindowHandle window) {
    Record("SwapBuffers", window);
    // The count is raised before onSwap runs, so the callback sees this swap counted.
    ++swapCount;
    if (onSwap) onSwap(*this);
}

// A script entry replaces the whole key state: entry {30, 31} leaves only those two codes held and
// an empty entry releases all; with no script left, keys set by SetKey are returned unchanged.
void FakeWindowSystem::GetKeyboardState(uint8_t state[256]) {
    ++keyboardReads;
    if (!keyScript.empty()) {
        std::fill(keys, keys + 256, 0);
        for (int code : keyScript.front()) keys[code & 0xFF] = 0x80;
        keyScript.pop_front();
    }
    std::copy(keys, keys + 256, state);
}

void FakeWindowSystem::Post(WindowHandle window, uint32_t message, uintptr_t wParam) {
    pending_.push_back({window, message, wParam});
}

}  // namespace platform

namespace platform {

DeviceSetup FakeWindowSystem::OpenMouse(WindowHandle window, bool exclusive) {
    // With the mouse missing no mode is set or traced; otherwise the setup is returned even when
    // acquiring fails.
    if (mouseSetup != kDeviceMissing) SetMouseExclusive(window, exclusive);
    return mouseSetup;
}

bool FakeWindowSystem::SetMouseExclusive(WindowHandle, bool exclusive) {
    Record(exclusive ? "MouseExclusive" : "MouseShared", 0);
    // The mode is stored even when acquiring fails; only a successful acquire clears mouseLost.
    mouseExclusive = exclusive;
    if (mouseAcquireFails) return false;
    mouseLost = false;
    return true;
}

// While the mouse is lost nothing is consumed; otherwise a scripted entry overwrites buttons and
// stays in effect until the next one.
bool FakeWindowSystem::ReadMouse(MouseMotion* out, uint32_t* down) {
    if (mouseLost) return false;
    if (!buttonScript.empty()) {
        buttons = buttonScript.front();
        buttonScript.pop_front();
    }
    *out = motion;
    // Motion is reset after each read, so moves add up until read: MoveMouse(3, 0) twice and then
    // a read gives dx 6.
    motion = MouseMotion{};
    *down = buttons;
    return true;
}

bool FakeWindowSystem::GetCursorPosition(WindowHandle, int* x, int* y) {
    *x = cursorX;
    *y = cursorY;
    return true;
}

void FakeWindowSystem::MoveMouse(int dx, int dy) {
    motion.dx += dx;
    motion.dy += dy;
    cursorX += dx;
    cursorY += dy;
    screenCursorX += dx;
    screenCursorY += dy;
}

int FakeWindowSystem::KeyCharacter(uint8_t scanCode, bool shift) {
    int c = characters[scanCode];
    // Only 'a' to 'z' shift, by subtracting 32 ('a' 97 becomes 'A' 65); digits, '-', '.', blank
    // and unmapped codes (0) come back as they are.
    return shift && c >= 'a' && c <= 'z' ? c - 32 : c;
}

int FakeWindowSystem::AddJoystick(const std::string& name) {
    Joystick joystick;
    joystick.name = name;
    for (uint32_t& pov : joystick.state.rgdwPOV) pov = 0xFFFFFFFFu;
    joysticks.push_back(joystick);
    // The returned index is the joystick's position in joysticks, which OpenJoystick expects.
    return static_cast<int>(joysticks.size()) - 1;
}

JoystickId FakeWindowSystem::OpenJoystick(int index, WindowHandle) {
    if (index < 0 || index >= static_cast<int>(joysticks.size()) || joysticks[index].prepareFails) return 0;
    joysticks[index].open = true;
    // IDs are the index plus one, so 0 stays free to mean failure: index 0 opens as ID 1, and the
    // other calls map back with id - 1.
    return static_cast<JoystickId>(index + 1);
}

void FakeWindowSystem::CloseJoystick(JoystickId id) {
    if (id >= 1 && id <= joysticks.size()) joysticks[id - 1].open = false;
}

std::string FakeWindowSystem::JoystickName(JoystickId id) {
    return id >= 1 && id <= joysticks.size() ? joysticks[id - 1].name + ", Fake pad" : std::string();
}

bool FakeWindowSystem::ReadJoystick(JoystickId id, JoystickState* state) {
    // A lost joystick fails and leaves *state untouched until ReacquireJoystick clears lost.
    if (id < 1 || id > joysticks.size() || joysticks[id - 1].lost) return false;
    *state = joysticks[id - 1].state;
    return true;
}

bool FakeWindowSystem::ReacquireJoystick(JoystickId id, WindowHandle) {
    if (id < 1 || id > joysticks.size()) return false;
    // Every valid ID reacquires successfully; reacquired counts the calls for tests to check.
    ++joysticks[id - 1].reacquired;
    joysticks[id - 1].lost = false;
    return true;
}

bool FakeWindowSystem::JoystickHasForce(JoystickId id) {
    return id >= 1 && id <= joysticks.size() && joysticks[id - 1].hasForce;
}

bool FakeWindowSystem::StartJoystickForce(JoystickId id, const JoystickForce& force) {
    if (!JoystickHasForce(id)) return false;
    // Forces are kept only for joysticks with hasForce, so a test can check what was started.
    joysticks[id - 1].forces.push_back(force);
    return true;
}

bool FakeWindowSystem::AsyncKeyState(int virtualKey) {
    // Virtual keys 1, 2 and 4 follow the current mouse buttons, not virtualKeys; other codes test
    // the high bit of virtualKeys, and out-of-range codes are false.
    if (virtualKey == 1) return (buttons & kMouseLeft) != 0;
    if (virtualKey == 2) return (buttons & kMouseRight) != 0;
    if (virtualKey == 4) return (buttons & kMouseMiddle) != 0;
    return virtualKey >= 0 && virtualKey < 256 && (virtualKeys[virtualKey] & 0x80) != 0;
}

void FakeWindowSystem::GetVirtualKeyState(uint8_t state[256]) { std::copy(virtualKeys, virtualKeys + 256, state); }

void FakeWindowSystem::GetScreenCursorPosition(int* x, int* y) {
    *x = screenCursorX;
    *y = screenCursorY;
}

// Moves only the screen cursor; the client cursor that GetCursorPosition reports is left as it
// was.
void FakeWindowSystem::SetScreenCursorPosition(int x, int y) {
    Record("SetScreenCursorPosition", 0);
    screenCursorX = x;
    screenCursorY = y;
}

// The index is ignored, so every plain joystick reads the same plainJoystick.
bool FakeWindowSystem::ReadPlainJoystick(int, PlainJoystick* joystick) {
    if (plainJoystickReadFails) return false;
    *joystick = plainJoystick;
    return true;
}

}  // namespace platform
