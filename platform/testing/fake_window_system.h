// A scripted window system for tests: records what the engine asked of it,
// delivers messages a test posts, and holds the keyboard, mouse, joystick and
// plain-input state the test sets.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/window_system.h"

namespace platform {

class FakeWindowSystem : public WindowSystem {
public:
    FakeWindowSystem();

    struct Window {
        std::string title;
        bool visible = false;
        uint32_t style = 0;
        int x = 0, y = 0, width = 0, height = 0;
        WindowProc proc = nullptr;
    };

    std::string NoWindowReason() override { return failCreateWindow ? noWindowReason : std::string(); }
    WindowHandle CreateWindow(const WindowSpec& layout) override;
    bool DestroyWindow(WindowHandle window) override;
    bool IsWindow(WindowHandle window) override { return windows.count(window) != 0; }
    void SetWindowText(WindowHandle window, const char* text) override;
    std::string GetWindowText(WindowHandle window) override;
    void ShowWindow(WindowHandle window, bool show) override;
    bool IsWindowVisible(WindowHandle window) override;
    void RaiseWindow(WindowHandle window) override { Record("RaiseWindow", window); }
    void SetWindowStyle(WindowHandle window, uint32_t style) override;
    void PlaceWindow(WindowHandle window, int x, int y, int width, int height, bool topMost) override;
    bool GetWindowPosition(WindowHandle window, int* x, int* y) override;
    bool GetClientSize(WindowHandle window, int* width, int* height) override;
    void GetScreenSize(int* width, int* height) override { *width = screenWidth; *height = screenHeight; }
    int DesktopBitsPerPixel() override { return 32; }
    bool ChangeDisplayMode(WindowHandle, int width, int height, int bits) override;
    void RestoreDisplayMode() override { Record("RestoreDisplayMode", 0); }
    bool DispatchOneMessage(WindowHandle window) override;
    GlContext CreateGlContext(WindowHandle window) override;
    bool MakeCurrent(WindowHandle window, GlContext context) override;
    void DeleteGlContext(GlContext context) override { Record("DeleteGlContext", context); }
    void SwapBuffers(WindowHandle window) override;
    void* GetProcAddress(const char*) override { return nullptr; }
    bool GlLibraryDefines(const char*) override { return false; }
    const char* WindowSystemExtensions() override { return ""; }
    int ChooseMultisampleFormat(int) override { return 0; }
    void ShowCursor(bool visible) override { Record(visible ? "ShowCursor" : "HideCursor", 0); }
    void SetCursorPosition(WindowHandle window, int x, int y) override {
        Record("SetCursorPosition", window);
        cursorX = x;
        cursorY = y;
    }
    void GetKeyboardState(uint8_t state[256]) override;
    // Keys are set, not pressed in order: the chord is both keys held.
    bool TakeCloseChord() override { return (keys[56] & keys[62] & 0x80) != 0; }

    bool OpenInputDevices() override { return inputDevices; }
    DeviceSetup OpenKeyboard(WindowHandle) override { return keyboardSetup; }
    DeviceSetup OpenMouse(WindowHandle window, bool exclusive) override;
    bool SetMouseExclusive(WindowHandle, bool exclusive) override;
    bool ReadMouse(MouseMotion* motion, uint32_t* buttons) override;
    bool GetCursorPosition(WindowHandle, int* x, int* y) override;
    int KeyCharacter(uint8_t scanCode, bool shift) override;
    int JoystickDeviceCount() override { return static_cast<int>(joysticks.size()); }
    JoystickId OpenJoystick(int index, WindowHandle) override;
    void CloseJoystick(JoystickId id) override;
    std::string JoystickName(JoystickId id) override;
    bool ReadJoystick(JoystickId id, JoystickState* state) override;
    bool ReacquireJoystick(JoystickId id, WindowHandle) override;
    bool JoystickHasForce(JoystickId id) override;
    bool StartJoystickForce(JoystickId id, const JoystickForce& force) override;
    bool AsyncKeyState(int virtualKey) override;
    void GetVirtualKeyState(uint8_t state[256]) override;
    void GetScreenCursorPosition(int* x, int* y) override;
    void SetScreenCursorPosition(int x, int y) override;
    int PlainJoystickCount() override { return plainJoystickCount; }
    std::string PlainJoystickName(int index) override { return "Plain " + std::to_string(index); }
    bool ReadPlainJoystick(int index, PlainJoystick* joystick) override;
    void ShowMessageBox(const char* caption, const char*) override { Record(std::string("MessageBox ") + caption, 0); }
    void Beep() override { Record("Beep", 0); }

    // Test controls.
    void Post(WindowHandle window, uint32_t message, uintptr_t wParam);
    void SetKey(int scanCode, bool down) { keys[scanCode & 0xFF] = down ? 0x80 : 0; }
    bool Traced(const std::string& entry) const;
    // Moves the mouse device and the cursor (client coordinates) together.
    void MoveMouse(int dx, int dy);
    void SetButtons(uint32_t down) { buttons = down; }
    // Adds a joystick that the device layer lists; returns its index.
    int AddJoystick(const std::string& name);

    struct Joystick {
        std::string name;
        JoystickState state{};
        bool prepareFails = false;  // its range or dead-zone setting fails
        bool lost = false;          // reads fail until it is acquired again
        bool hasForce = false;
        bool open = false;
        int reacquired = 0;
        std::vector<JoystickForce> forces;
    };

    std::map<WindowHandle, Window> windows;
    std::vector<std::string> trace;
    uint8_t keys[256] = {};
    // Typing script: each keyboard read first takes the next entry, the scan
    // codes held down from then on (an empty entry releases every key).
    std::deque<std::vector<int>> keyScript;
    int keyboardReads = 0;
    int screenWidth = 1024;
    int screenHeight = 768;
    bool failCreateWindow = false;
    std::string noWindowReason;  // what NoWindowReason answers while windows fail
    bool allowDisplayModes = true;

    // Input devices.
    bool inputDevices = true;
    DeviceSetup keyboardSetup = kDeviceReady;
    DeviceSetup mouseSetup = kDeviceReady;
    bool mouseExclusive = false;
    bool mouseLost = false;         // reads fail
    bool mouseAcquireFails = false; // and acquiring again fails too
    MouseMotion motion;
    uint32_t buttons = 0;
    // Each mouse read first takes the next entry as the buttons held.
    std::deque<uint32_t> buttonScript;
    int cursorX = 0, cursorY = 0;        // client coordinates
    int screenCursorX = 0, screenCursorY = 0;
    // Characters by scan code of a US layout (letters, digits, blank, "." and "-").
    int characters[256] = {};
    std::vector<Joystick> joysticks;
    // Plain input: virtual keys held, joysticks without the device layer.
    uint8_t virtualKeys[256] = {};
    int plainJoystickCount = 0;
    bool plainJoystickReadFails = false;
    PlainJoystick plainJoystick;
    int swapCount = 0;
    // Called on every swap, so a test can act between frames.
    void (*onSwap)(FakeWindowSystem&) = nullptr;

private:
    struct Pending {
        WindowHandle window;
        uint32_t message;
        uintptr_t wParam;
    };
    void Record(const std::string& what, uintptr_t handle);
    std::deque<Pending> pending_;
    WindowHandle nextHandle_ = 0x100;
};

}  // namespace platform
