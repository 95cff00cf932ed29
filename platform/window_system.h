// The window seam: windows with a message procedure, their GL contexts, the
// display mode, the cursor and a keyboard state by DirectInput scan code.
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

    virtual WindowHandle CreateWindow(const WindowSpec& spec) = 0;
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
    // The window-system extension list (the multisample pixel-format query).
    virtual const char* WindowSystemExtensions() = 0;
    // Finds a multisample pixel format with exactly the given count; 0 = none.
    virtual int ChooseMultisampleFormat(int samples) = 0;

    // Cursor: shown as the arrow or hidden; positions in client coordinates.
    virtual void ShowCursor(bool visible) = 0;
    virtual void SetCursorPosition(WindowHandle window, int x, int y) = 0;

    // The keyboard: 256 bytes by DirectInput scan code, bit 7 set while down.
    virtual void GetKeyboardState(uint8_t state[256]) = 0;

    virtual void ShowMessageBox(const char* caption, const char* text) = 0;
    virtual void Beep() = 0;
};

// The installed window system. The program installs its back-end before
// start-up; tests install a fake.
WindowSystem& Windows();
void SetWindowSystem(WindowSystem* system);
bool HasWindowSystem();

}  // namespace platform
