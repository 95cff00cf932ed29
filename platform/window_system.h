// The window seam: windows with a message procedure, their GL contexts, the
// display mode, the cursor, and the input devices (keyboard state by
// DirectInput scan code, mouse, joysticks with force feedback).
// platform/desktop implements it over SDL2; platform/testing has a scripted
// fake. The engine's renderer and frame step reach windows only through it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window_handle.h"

namespace platform {

// Window messages the engine's window procedure handles, with the values the
// replaced platform gave them.
enum WindowMessage : uint32_t {
    kMsgActivate = 0x0006,         // wParam low word: 0 inactive, 1 active, 2 click-active
    kMsgClose = 0x0010,
    kMsgEraseBackground = 0x0014,
    kMsgSysCommand = 0x0112,       // wParam & 0xFFF0: the command
};
enum SysCommand : uint32_t {
    kScClose = 0xF060,
    kScScreenSave = 0xF140,
    kScMonitorPower = 0xF170,
};

using WindowProc = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
using GlContext = uintptr_t;

// Window styles the renderer switches between.
enum WindowStyle : uint32_t {
    kStyleCaption = 0x00C00000,
    kStyleWindowed = 0x00CA0000,    // caption, system menu, minimise box
    kStylePopupMaximised = 0x81000000,
    kStyleHidden = 0x06000000,      // clip siblings and children only
};

// Outcome of setting up an input device.
enum DeviceSetup : int {
    kDeviceMissing = 0,      // no such device: the engine falls back quietly
    kDeviceReady = 1,
    kDeviceNotAcquired = 2,  // the device exists but its set-up or acquisition failed
};

// Mouse buttons as bits.
enum MouseButton : uint32_t { kMouseLeft = 1, kMouseRight = 2, kMouseMiddle = 4 };

// Motion of the mouse device since its last read.
struct MouseMotion {
    int32_t dx = 0;
    int32_t dy = 0;
    int32_t wheel = 0;  // positive away from the user
};

// A joystick's state in DirectInput's joystick layout (80 bytes): axes in
// -32768..32768, points of view in hundredths of a degree clockwise from north
// (0xFFFFFFFF centred), button bytes 128 while pressed.
struct JoystickState {
    int32_t lX, lY, lZ;
    int32_t lRx, lRy, lRz;
    int32_t rglSlider[2];
    uint32_t rgdwPOV[4];
    uint8_t rgbButtons[32];
};
static_assert(sizeof(JoystickState) == 80, "the joystick state keeps DirectInput's layout");

using JoystickId = uintptr_t;  // 0 = none

// A constant force along x, y (each -32767..32767), magnitude 0..10000.
struct JoystickForce {
    uint32_t durationMs = 0;
    int32_t directionX = 0;
    int32_t directionY = 0;
    int32_t magnitude = 0;
    int32_t iterations = 1;
};

// The plain joystick read of a platform without the input device layer:
// positions 0..65535, point of view, and one bit per button.
struct PlainJoystick {
    uint32_t x = 0, y = 0, z = 0;
    uint32_t pov = 0;
    uint32_t buttons = 0;
};

struct WindowSpec {
    const char* title = "";
    int x = 0;
    int y = 0;
    int clientWidth = 0;
    int clientHeight = 0;
    uint32_t style = kStyleCaption;
    int samples = 0;                // multisample count asked of the pixel format
    WindowProc proc = nullptr;
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // Why no window can be made, for the start-up message: the display that
    // was tried, or that none is named; empty while windows can be made.
    virtual std::string NoWindowReason() { return std::string(); }
    virtual WindowHandle CreateWindow(const WindowSpec& layout) = 0;
    virtual bool DestroyWindow(WindowHandle window) = 0;
    virtual bool IsWindow(WindowHandle window) = 0;
    virtual void SetWindowText(WindowHandle window, const char* text) = 0;
    virtual std::string GetWindowText(WindowHandle window) = 0;
    virtual void ShowWindow(WindowHandle window, bool show) = 0;
    virtual bool IsWindowVisible(WindowHandle window) = 0;
    virtual void RaiseWindow(WindowHandle window) = 0;
    virtual void SetWindowStyle(WindowHandle window, uint32_t style) = 0;
    // Places the window's client area; topMost keeps it above others.
    virtual void PlaceWindow(WindowHandle window, int x, int y, int clientWidth, int clientHeight, bool topMost) = 0;
    virtual bool GetWindowPosition(WindowHandle window, int* x, int* y) = 0;
    virtual bool GetClientSize(WindowHandle window, int* width, int* height) = 0;
    virtual void GetScreenSize(int* width, int* height) = 0;
    virtual int DesktopBitsPerPixel() = 0;

    // Display modes: an exact mode for full screen, and back to the desktop.
    virtual bool ChangeDisplayMode(WindowHandle window, int width, int height, int bitsPerPixel) = 0;
    virtual void RestoreDisplayMode() = 0;

    // Removes one pending message for the window and hands it to the window's
    // procedure. Key and mouse events update the input state on the way.
    virtual bool DispatchOneMessage(WindowHandle window) = 0;

    virtual GlContext CreateGlContext(WindowHandle window) = 0;
    virtual bool MakeCurrent(WindowHandle window, GlContext context) = 0;
    virtual void DeleteGlContext(GlContext context) = 0;
    virtual void SwapBuffers(WindowHandle window) = 0;
    virtual void* GetProcAddress(const char* name) = 0;
    // Whether the GL library itself defines the named function: GetProcAddress
    // may hand out a stub for any name, and the process exports many others.
    virtual bool GlLibraryDefines(const char* name) = 0;
    // The window-system extension list (the multisample pixel-format query).
    virtual const char* WindowSystemExtensions() = 0;
    // Finds a multisample pixel format with exactly the given count; 0 = none.
    virtual int ChooseMultisampleFormat(int samples) = 0;

    // Cursor: shown as the arrow or hidden; positions in client coordinates.
    virtual void ShowCursor(bool visible) = 0;
    virtual void SetCursorPosition(WindowHandle window, int x, int y) = 0;

    // The keyboard: 256 bytes by DirectInput scan code, bit 7 set while down.
    virtual void GetKeyboardState(uint8_t state[256]) = 0;
    // Whether the key was pressed since the last call for it, whatever
    // keyboard reads took the press in between; the press is forgotten.
    virtual bool TakeKeyPress(uint8_t /*scanCode*/) { return false; }
    // Alt+F4 (left Alt, scan code 56, and F4, 62) as one chord: true when one
    // of the two went down while the other was held, since the last call, or
    // when both are held now. Judged as the keys arrive, so a chord let go
    // before the call still counts, and a tap of one before a press of the
    // other never does, whatever reads took the keys in between.
    virtual bool TakeCloseChord() { return false; }

    // The input device layer. Without it (OpenInputDevices false) the engine
    // reads keys, the cursor and joysticks 0 and 1 through the plain calls
    // further down. The defaults describe a platform without one.
    virtual bool OpenInputDevices() { return false; }
    virtual DeviceSetup OpenKeyboard(WindowHandle) { return kDeviceMissing; }
    // exclusive: relative motion and no cursor; else the cursor's position.
    virtual DeviceSetup OpenMouse(WindowHandle, bool /*exclusive*/) { return kDeviceMissing; }
    // Switches the mouse between exclusive and shared; false when it cannot be acquired.
    virtual bool SetMouseExclusive(WindowHandle, bool /*exclusive*/) { return false; }
    // Motion since the last read and the buttons (a button pressed since the
    // last read counts as down once); false when the mouse is lost.
    virtual bool ReadMouse(MouseMotion*, uint32_t* /*buttons*/) { return false; }
    virtual bool GetCursorPosition(WindowHandle, int* x, int* y) {
        *x = *y = 0;
        return false;
    }
    // The character a key types on the current layout; 0 when none.
    virtual int KeyCharacter(uint8_t /*scanCode*/, bool /*shift*/) { return 0; }

    // Joysticks of the device layer, in the order the platform lists them.
    virtual int JoystickDeviceCount() { return 0; }
    // Opens and prepares one (full axis range, no dead zone); 0 when that fails.
    virtual JoystickId OpenJoystick(int /*index*/, WindowHandle) { return 0; }
    virtual void CloseJoystick(JoystickId) {}
    // "instance name, product name".
    virtual std::string JoystickName(JoystickId) { return std::string(); }
    // false when the device is lost (the caller reopens it and reads again).
    virtual bool ReadJoystick(JoystickId, JoystickState*) { return false; }
    virtual bool ReacquireJoystick(JoystickId, WindowHandle) { return false; }
    virtual bool JoystickHasForce(JoystickId) { return false; }
    // Stops every effect of the device, then starts this one once.
    virtual bool StartJoystickForce(JoystickId, const JoystickForce&) { return false; }

    // Plain input: keys by virtual-key code (1, 2 and 4 are the left, right and
    // middle mouse buttons; down now or pressed since the last query), the
    // cursor in screen coordinates, and joysticks without the device layer.
    virtual bool AsyncKeyState(int /*virtualKey*/) { return false; }
    virtual void GetVirtualKeyState(uint8_t state[256]) {
        for (int i = 0; i < 256; ++i) state[i] = 0;
    }
    virtual void GetScreenCursorPosition(int* x, int* y) { *x = *y = 0; }
    virtual void SetScreenCursorPosition(int, int) {}
    virtual int PlainJoystickCount() { return 0; }
    virtual std::string PlainJoystickName(int) { return std::string(); }
    virtual bool ReadPlainJoystick(int, PlainJoystick*) { return false; }

    virtual void ShowMessageBox(const char* caption, const char* text) = 0;
    virtual void Beep() = 0;
};

// The installed window system. The program installs its back-end before
// start-up; tests install a fake.
WindowSystem& Windows();
void SetWindowSystem(WindowSystem* system);
bool HasWindowSystem();

}  // namespace platform
