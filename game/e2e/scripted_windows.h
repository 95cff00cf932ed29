// A window system for end-to-end runs: the real one (window, GL, swaps) with
// the input replaced by a script of timed key and mouse changes, activation
// messages kept from the engine (no pause from focus games of the X server),
// frame deadlines met at once on the virtual clock, and a hook per frame.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "game/e2e/virtual_clock.h"
#include "platform/window_system.h"

namespace e2e {

struct InputChange {
    int64_t atMicros = 0;
    enum Kind { kKey, kButton, kMove } kind = kKey;
    int code = 0;  // scan code, or button bit
    bool down = false;
    int x = 0, y = 0;
};

class ScriptedWindows : public platform::WindowSystem {
public:
    ScriptedWindows(platform::WindowSystem* inner, VirtualClock* clock) : inner(inner), clock(clock) {}

    // Queues a change at a virtual time; changes apply when input is polled.
    void Schedule(const InputChange& change);
    void KeyAt(int64_t at, int code, bool down);
    void ClickAt(int64_t at, int x, int y, int64_t holdMicros);
    int64_t Now() const { return clock->micros; }

    // Called just before each frame is presented (back buffer still readable).
    std::function<void()> beforeSwap;
    // Called once the frame is presented.
    std::function<void()> afterSwap;
    int64_t frames = 0;

    // The replaced input.
    bool OpenInputDevices() override { return true; }
    platform::DeviceSetup OpenKeyboard(WindowHandle) override { return platform::kDeviceReady; }
    platform::DeviceSetup OpenMouse(WindowHandle, bool) override { return platform::kDeviceReady; }
    bool SetMouseExclusive(WindowHandle, bool) override { return true; }
    bool ReadMouse(platform::MouseMotion* motion, uint32_t* buttons) override;
    bool GetCursorPosition(WindowHandle, int* x, int* y) override;
    void GetKeyboardState(uint8_t state[256]) override;
    // The chord is both keys held as the frame step's poll left them.
    bool TakeCloseChord() override { return (keys[56] & keys[62] & 0x80) != 0; }
    int KeyCharacter(uint8_t scanCode, bool shift) override { return inner->KeyCharacter(scanCode, shift); }
    int JoystickDeviceCount() override { return 0; }
    void SetCursorPosition(WindowHandle, int x, int y) override {
        mouseX = x;
        mouseY = y;
    }

    // Paced swaps and the activation filter.
    void SwapBuffers(WindowHandle window) override;
    WindowHandle CreateWindow(const platform::WindowSpec& layout) override;

    // Everything else is the real window system's.
    bool DestroyWindow(WindowHandle w) override { return inner->DestroyWindow(w); }
    bool IsWindow(WindowHandle w) override { return inner->IsWindow(w); }
    void SetWindowText(WindowHandle w, const char* t) override { inner->SetWindowText(w, t); }
    std::string GetWindowText(WindowHandle w) override { return inner->GetWindowText(w); }
    void ShowWindow(WindowHandle w, bool s) override { inner->ShowWindow(w, s); }
    bool IsWindowVisible(WindowHandle w) override { return inner->IsWindowVisible(w); }
    void RaiseWindow(WindowHandle w) override { inner->RaiseWindow(w); }
    void SetWindowStyle(WindowHandle w, uint32_t s) override { inner->SetWindowStyle(w, s); }
    void PlaceWindow(WindowHandle w, int x, int y, int cw, int ch, bool top) override {
        inner->PlaceWindow(w, x, y, cw, ch, top);
    }
    bool GetWindowPosition(WindowHandle w, int* x, int* y) override { return inner->GetWindowPosition(w, x, y); }
    bool GetClientSize(WindowHandle w, int* cw, int* ch) override { return inner->GetClientSize(w, cw, ch); }
    void GetScreenSize(int* w, int* h) override { inner->GetScreenSize(w, h); }
    int DesktopBitsPerPixel() override { return inner->DesktopBitsPerPixel(); }
    bool ChangeDisplayMode(WindowHandle w, int cw, int ch, int bits) override {
        return inner->ChangeDisplayMode(w, cw, ch, bits);
    }
    void RestoreDisplayMode() override { inner->RestoreDisplayMode(); }
    bool DispatchOneMessage(WindowHandle w) override { return inner->DispatchOneMessage(w); }
    platform::GlContext CreateGlContext(WindowHandle w) override { return inner->CreateGlContext(w); }
    bool MakeCurrent(WindowHandle w, platform::GlContext c) override { return inner->MakeCurrent(w, c); }
    void DeleteGlContext(platform::GlContext c) override { inner->DeleteGlContext(c); }
    void* GetProcAddress(const char* name) override { return inner->GetProcAddress(name); }
    bool GlLibraryDefines(const char* name) override { return inner->GlLibraryDefines(name); }
    const char* WindowSystemExtensions() override { return inner->WindowSystemExtensions(); }
    int ChooseMultisampleFormat(int samples) override { return inner->ChooseMultisampleFormat(samples); }
    void ShowCursor(bool visible) override { inner->ShowCursor(visible); }
    void ShowMessageBox(const char* caption, const char* text) override { inner->ShowMessageBox(caption, text); }
    void Beep() override {}

private:
    // Applies every change that is due; each poll moves the clock by 1 µs, so
    // loops that wait for a key without frame steps see time pass.
    void ApplyDue();

    platform::WindowSystem* inner;
    VirtualClock* clock;
    std::vector<InputChange> pending;  // kept sorted by time
    uint8_t keys[256] = {};
    uint32_t buttons = 0;
    int mouseX = 0, mouseY = 0;
};

}  // namespace e2e
