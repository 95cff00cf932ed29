// A scripted window system for tests: records what the engine asked of it,
// delivers messages a test posts, and holds a keyboard state the test sets.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/window_system.h"

namespace platform {

class FakeWindowSystem : public WindowSystem {
public:
    struct Window {
        std::string title;
        bool visible = false;
        uint32_t style = 0;
        int x = 0, y = 0, width = 0, height = 0;
        WindowProc proc = nullptr;
    };

    WindowHandle CreateWindow(const WindowSpec& spec) override;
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
    const char* WindowSystemExtensions() override { return ""; }
    int ChooseMultisampleFormat(int) override { return 0; }
    void ShowCursor(bool visible) override { Record(visible ? "ShowCursor" : "HideCursor", 0); }
    void SetCursorPosition(WindowHandle window, int, int) override { Record("SetCursorPosition", window); }
    void GetKeyboardState(uint8_t state[256]) override;
    void ShowMessageBox(const char* caption, const char*) override { Record(std::string("MessageBox ") + caption, 0); }
    void Beep() override { Record("Beep", 0); }

    // Test controls.
    void Post(WindowHandle window, uint32_t message, uintptr_t wParam);
    void SetKey(int scanCode, bool down) { keys[scanCode & 0xFF] = down ? 0x80 : 0; }
    bool Traced(const std::string& entry) const;

    std::map<WindowHandle, Window> windows;
    std::vector<std::string> trace;
    uint8_t keys[256] = {};
    int screenWidth = 1024;
    int screenHeight = 768;
    bool failCreateWindow = false;
    bool allowDisplayModes = true;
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
