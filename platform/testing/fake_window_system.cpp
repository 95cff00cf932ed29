// The scripted window system for tests.
#include "platform/testing/fake_window_system.h"

#include <algorithm>

namespace platform {

void FakeWindowSystem::Record(const std::string& what, uintptr_t) { trace.push_back(what); }

bool FakeWindowSystem::Traced(const std::string& entry) const {
    return std::find(trace.begin(), trace.end(), entry) != trace.end();
}

WindowHandle FakeWindowSystem::CreateWindow(const WindowSpec& spec) {
    Record("CreateWindow", 0);
    if (failCreateWindow) return 0;
    WindowHandle handle = nextHandle_++;
    Window window;
    window.title = spec.title ? spec.title : "";
    window.style = spec.style;
    window.x = spec.x;
    window.y = spec.y;
    window.width = spec.clientWidth;
    window.height = spec.clientHeight;
    window.proc = spec.proc;
    windows[handle] = window;
    return handle;
}

bool FakeWindowSystem::DestroyWindow(WindowHandle window) {
    Record("DestroyWindow", window);
    return windows.erase(window) != 0;
}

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

GlContext FakeWindowSystem::CreateGlContext(WindowHandle window) {
    Record("CreateGlContext", window);
    return IsWindow(window) ? 0x1000 + window : 0;
}

bool FakeWindowSystem::MakeCurrent(WindowHandle window, GlContext context) {
    Record("MakeCurrent", window);
    return context == 0 || IsWindow(window);
}

void FakeWindowSystem::SwapBuffers(WindowHandle window) {
    Record("SwapBuffers", window);
    ++swapCount;
    if (onSwap) onSwap(*this);
}

void FakeWindowSystem::GetKeyboardState(uint8_t state[256]) {
    std::copy(keys, keys + 256, state);
}

void FakeWindowSystem::Post(WindowHandle window, uint32_t message, uintptr_t wParam) {
    pending_.push_back({window, message, wParam});
}

}  // namespace platform
