// WindowSystem over SDL2: windows carry the engine's window procedure; SDL
// window events become the activation and close messages it expects, and key
// events fill a keyboard state indexed by DirectInput scan code.
#include "platform/desktop/sdl_window_system.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>

#include "platform/desktop/dik_scancodes.h"

namespace platform {
namespace {

struct PendingMessage {
    WindowHandle window;
    uint32_t message;
    uintptr_t wParam;
};

SDL_Window* ToSdl(WindowHandle window) { return reinterpret_cast<SDL_Window*>(window); }
WindowHandle ToHandle(SDL_Window* window) { return reinterpret_cast<WindowHandle>(window); }

class SdlWindowSystem : public WindowSystem {
public:
    SdlWindowSystem() {
        // Pacing is the engine's own busy wait; never let SDL block on vsync.
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        videoReady_ = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
        if (!videoReady_) std::fprintf(stderr, "SDL video: %s\n", SDL_GetError());
        std::memset(keys_, 0, sizeof keys_);
    }

    WindowHandle CreateWindow(const WindowSpec& spec) override {
        if (!videoReady_) return 0;
        SetGlAttributes(spec.samples);
        SDL_Window* window = SDL_CreateWindow(spec.title, spec.x, spec.y, spec.clientWidth, spec.clientHeight,
                                              SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) {
            std::fprintf(stderr, "SDL window: %s\n", SDL_GetError());
            return 0;
        }
        SDL_SetWindowBordered(window, (spec.style & kStyleCaption) == kStyleCaption ? SDL_TRUE : SDL_FALSE);
        procs_[ToHandle(window)] = spec.proc;
        return ToHandle(window);
    }

    bool DestroyWindow(WindowHandle window) override {
        auto it = procs_.find(window);
        if (it == procs_.end()) return false;
        procs_.erase(it);
        for (auto m = pending_.begin(); m != pending_.end();)
            m = m->window == window ? pending_.erase(m) : m + 1;
        if (fullScreenWindow_ == window) fullScreenWindow_ = 0;
        SDL_DestroyWindow(ToSdl(window));
        return true;
    }

    bool IsWindow(WindowHandle window) override { return procs_.count(window) != 0; }

    void SetWindowText(WindowHandle window, const char* text) override {
        if (IsWindow(window)) SDL_SetWindowTitle(ToSdl(window), text ? text : "");
    }

    std::string GetWindowText(WindowHandle window) override {
        return IsWindow(window) ? std::string(SDL_GetWindowTitle(ToSdl(window))) : std::string();
    }

    void ShowWindow(WindowHandle window, bool show) override {
        if (!IsWindow(window)) return;
        if (show)
            SDL_ShowWindow(ToSdl(window));
        else
            SDL_HideWindow(ToSdl(window));
    }

    bool IsWindowVisible(WindowHandle window) override {
        return IsWindow(window) && (SDL_GetWindowFlags(ToSdl(window)) & SDL_WINDOW_SHOWN) != 0;
    }

    void RaiseWindow(WindowHandle window) override {
        if (IsWindow(window)) SDL_RaiseWindow(ToSdl(window));
    }

    void SetWindowStyle(WindowHandle window, uint32_t style) override {
        if (!IsWindow(window)) return;
        SDL_Window* w = ToSdl(window);
        if (style == kStylePopupMaximised && pendingMode_.w > 0) {
            // The full-screen window takes the display mode chosen before it.
            SDL_SetWindowBordered(w, SDL_FALSE);
            SDL_SetWindowDisplayMode(w, &pendingMode_);
            if (SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN) == 0) fullScreenWindow_ = window;
        } else {
            SDL_SetWindowBordered(w, (style & kStyleCaption) == kStyleCaption ? SDL_TRUE : SDL_FALSE);
        }
    }

    void PlaceWindow(WindowHandle window, int x, int y, int clientWidth, int clientHeight, bool topMost) override {
        if (!IsWindow(window)) return;
        SDL_Window* w = ToSdl(window);
        if (fullScreenWindow_ != window) {
            SDL_SetWindowSize(w, clientWidth, clientHeight);
            SDL_SetWindowPosition(w, x, y);
        }
        SDL_SetWindowAlwaysOnTop(w, topMost ? SDL_TRUE : SDL_FALSE);
    }

    bool GetWindowPosition(WindowHandle window, int* x, int* y) override {
        if (!IsWindow(window)) return false;
        SDL_GetWindowPosition(ToSdl(window), x, y);
        return true;
    }

    bool GetClientSize(WindowHandle window, int* width, int* height) override {
        if (!IsWindow(window)) return false;
        SDL_GL_GetDrawableSize(ToSdl(window), width, height);
        return true;
    }

    void GetScreenSize(int* width, int* height) override {
        SDL_DisplayMode mode{};
        if (videoReady_ && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            *width = mode.w;
            *height = mode.h;
        } else {
            *width = 640;
            *height = 480;
        }
    }

    int DesktopBitsPerPixel() override {
        SDL_DisplayMode mode{};
        if (videoReady_ && SDL_GetDesktopDisplayMode(0, &mode) == 0) return SDL_BITSPERPIXEL(mode.format);
        return 24;
    }

    bool ChangeDisplayMode(WindowHandle, int width, int height, int bitsPerPixel) override {
        // Only an exact mode of the display counts, as a full-screen switch asks.
        int count = videoReady_ ? SDL_GetNumDisplayModes(0) : 0;
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode mode{};
            if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
            int bits = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
            if (mode.w == width && mode.h == height && (bitsPerPixel == 0 || bits == bitsPerPixel)) {
                pendingMode_ = mode;
                return true;
            }
        }
        return false;
    }

    void RestoreDisplayMode() override {
        if (fullScreenWindow_ && IsWindow(fullScreenWindow_)) SDL_SetWindowFullscreen(ToSdl(fullScreenWindow_), 0);
        fullScreenWindow_ = 0;
        pendingMode_ = SDL_DisplayMode{};
    }

    bool DispatchOneMessage(WindowHandle window) override {
        PumpEvents();
        for (auto it = pending_.begin(); it != pending_.end(); ++it) {
            if (it->window != window) continue;
            PendingMessage message = *it;
            pending_.erase(it);
            auto proc = procs_.find(window);
            if (proc != procs_.end() && proc->second) proc->second(window, message.message, message.wParam, 0);
            return true;
        }
        return false;
    }

    GlContext CreateGlContext(WindowHandle window) override {
        if (!IsWindow(window)) return 0;
        SDL_GLContext context = SDL_GL_CreateContext(ToSdl(window));
        if (context) SDL_GL_SetSwapInterval(0);
        return reinterpret_cast<GlContext>(context);
    }

    bool MakeCurrent(WindowHandle window, GlContext context) override {
        SDL_Window* w = IsWindow(window) ? ToSdl(window) : nullptr;
        return SDL_GL_MakeCurrent(w, reinterpret_cast<SDL_GLContext>(context)) == 0;
    }

    void DeleteGlContext(GlContext context) override {
        if (context) SDL_GL_DeleteContext(reinterpret_cast<SDL_GLContext>(context));
    }

    void SwapBuffers(WindowHandle window) override {
        if (IsWindow(window)) SDL_GL_SwapWindow(ToSdl(window));
    }

    void* GetProcAddress(const char* name) override { return SDL_GL_GetProcAddress(name); }

    const char* WindowSystemExtensions() override {
        // GLX offers multisample visuals through the same pixel-format query.
        return "WGL_ARB_extensions_string WGL_ARB_pixel_format WGL_ARB_multisample";
    }

    int ChooseMultisampleFormat(int samples) override {
        // A format exists when a window with that many samples can be made.
        if (!videoReady_ || samples <= 0) return 0;
        SetGlAttributes(samples);
        SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        SetGlAttributes(0);
        if (!probe) return 0;
        SDL_DestroyWindow(probe);
        return samples;
    }

    void ShowCursor(bool visible) override {
        if (videoReady_) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }

    void SetCursorPosition(WindowHandle window, int x, int y) override {
        if (IsWindow(window)) SDL_WarpMouseInWindow(ToSdl(window), x, y);
    }

    void GetKeyboardState(uint8_t state[256]) override {
        PumpEvents();
        // A key pressed and released between two reads still reads as down
        // once: a real press lasts longer than a frame, but queued events
        // from the window system can arrive together.
        for (int i = 0; i < 256; ++i) state[i] = keys_[i] | pressedSinceRead_[i];
        std::memset(pressedSinceRead_, 0, sizeof pressedSinceRead_);
    }

    void ShowMessageBox(const char* caption, const char* text) override {
        // A box would block a run without a person in front of it: log it.
        std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    }

    void Beep() override {}

private:
    static void SetGlAttributes(int samples) {
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);
    }

    WindowHandle HandleFromId(uint32_t windowId) {
        SDL_Window* window = SDL_GetWindowFromID(windowId);
        return window ? ToHandle(window) : 0;
    }

    void Post(WindowHandle window, uint32_t message, uintptr_t wParam) {
        if (window && IsWindow(window)) pending_.push_back({window, message, wParam});
    }

    void PumpEvents() {
        if (!videoReady_) return;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            switch (event.type) {
                case SDL_KEYDOWN:
                case SDL_KEYUP: {
                    uint8_t dik = DikFromSdlScancode(event.key.keysym.scancode);
                    if (dik) {
                        keys_[dik] = event.type == SDL_KEYDOWN ? 0x80 : 0;
                        if (event.type == SDL_KEYDOWN) pressedSinceRead_[dik] = 0x80;
                    }
                    break;
                }
                case SDL_WINDOWEVENT: {
                    WindowHandle window = HandleFromId(event.window.windowID);
                    if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) Post(window, kMsgActivate, 1);
                    if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                        // An inactive window no longer sees its keys held.
                        std::memset(keys_, 0, sizeof keys_);
                        std::memset(pressedSinceRead_, 0, sizeof pressedSinceRead_);
                        Post(window, kMsgActivate, 0);
                    }
                    if (event.window.event == SDL_WINDOWEVENT_CLOSE) Post(window, kMsgClose, 0);
                    break;
                }
                case SDL_QUIT:
                    // The session asks every window to close; the first one ends the program.
                    for (auto& entry : procs_) Post(entry.first, kMsgClose, 0);
                    break;
                default:
                    break;
            }
        }
    }

    bool videoReady_ = false;
    uint8_t keys_[256];
    uint8_t pressedSinceRead_[256] = {};
    std::map<WindowHandle, WindowProc> procs_;
    std::deque<PendingMessage> pending_;
    SDL_DisplayMode pendingMode_{};
    WindowHandle fullScreenWindow_ = 0;
};

}  // namespace

WindowSystem* InstallSdlWindowSystem() {
    static SdlWindowSystem* system = new SdlWindowSystem();
    SetWindowSystem(system);
    return system;
}

}  // namespace platform
