// WindowSystem over SDL2: windows carry the engine's window procedure; SDL
// window events become the activation and close messages it expects; key and
// mouse events fill the engine's own key and button state (SDL's own state
// ignores pushed events); joysticks and force feedback go to SDL directly.
#include "platform/desktop/sdl_window_system.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>

#include "platform/desktop/dik_scancodes.h"
#include "platform/desktop/press_state.h"
#include "platform/shared_library.h"

namespace platform {
namespace {

// The keys of the close chord, by DirectInput scan code.
constexpr uint8_t kDikLeftAlt = 56;
// Left Alt and F4 pair both ways: whichever of the two goes down while the other is held sets the
// close chord in PumpEvents.
constexpr uint8_t kDikF4 = 62;

// Virtual-key codes of the mouse buttons in the plain key query.
constexpr int kVkLeftButton = 1;
constexpr int kVkRightButton = 2;
// AsyncKeyState compares against exactly these three codes; any other virtual key, including 3,
// reads as not down.
constexpr int kVkMiddleButton = 4;

// Maps SDL's button numbers to the slots of buttons_ (0 left, 1 right, 2 middle), the order
// ReadMouse's bit array and AsyncKeyState also use; any other button gives -1, and PumpEvents
// drops it.
int ButtonIndex(uint8_t sdlButton) {
    if (sdlButton == SDL_BUTTON_LEFT) return 0;
    if (sdlButton == SDL_BUTTON_RIGHT) return 1;
    if (sdlButton == SDL_BUTTON_MIDDLE) return 2;
    return -1;
}

// SDL hat bits to a point of view in hundredths of a degree from north.
uint32_t PovFromHat(uint8_t hat) {
    // The eight directions are 4500 apart, clockwise from up; right-down, three steps round, gives
    // 13500. A centred hat or any other bit mix falls to 0xFFFFFFFF, the value ReadJoystick also
    // gives for hats the device lacks.
    switch (hat) {
        case SDL_HAT_UP: return 0;
        case SDL_HAT_RIGHTUP: return 4500;
        case SDL_HAT_RIGHT: return 9000;
        case SDL_HAT_RIGHTDOWN: return 13500;
        case SDL_HAT_DOWN: return 18000;
        case SDL_HAT_LEFTDOWN: return 22500;
        case SDL_HAT_LEFT: return 27000;
        case SDL_HAT_LEFTUP: return 31500;
        default: return 0xFFFFFFFFu;
    }
}

// The character of a key that SDL gives no printable key code (the keypad),
// and the US layout's shifted characters of digits and punctuation.
int KeypadCharacter(SDL_Keycode key) {
    // Keypad 1 to 9 are taken as one range, so SDLK_KP_7 gives '1' + 6 = '7'; keypad 0 is matched
    // in the switch instead.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return '1' + static_cast<int>(key - SDLK_KP_1);
    switch (key) {
        case SDLK_KP_0: return '0';
        case SDLK_KP_PERIOD: return '.';
        case SDLK_KP_DIVIDE: return '/';
        case SDLK_KP_MULTIPLY: return '*';
        case SDLK_KP_MINUS: return '-';
        case SDLK_KP_PLUS: return '+';
        default: return 0;
    }
}

// Letters become upper case by subtracting 32 ('a', 97, gives 'A', 65). Other characters are
// looked up by position, so '2' at index 1 of kPlain gives '@' at index 1 of kShifted; anything in
// neither table comes back unchanged.
int ShiftedCharacter(int c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    static const char kPlain[] = "1234567890-=[]\\;',./`";
    static const char kShifted[] = "!@#$%^&*()_+{}|:\"<>?~";
    // The loop stops at kPlain's terminating zero, so both tables must keep the same length and
    // order.
    for (size_t i = 0; kPlain[i]; ++i)
        if (kPlain[i] == c) return static_cast<unsigned char>(kShifted[i]);
    return c;
}

// What a failed video start-up tried, for the program's one start-up message.
std::string videoProblem;

// The display that was asked for: DISPLAY's value, or that none is named.
std::string DisplayProblem() {
    // DISPLAY is checked first, so with both variables set the X display is named; an empty value
    // counts as unset.
    const char* display = std::getenv("DISPLAY");
    if (display && *display) return std::string("display \"") + display + "\" could not be opened";
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland && *wayland) return std::string("Wayland display \"") + wayland + "\" could not be opened";
    return "no display (DISPLAY is not set)";
}

// Without XDG_RUNTIME_DIR (and no WAYLAND_DISPLAY path) no Wayland server can
// be found, and each probe of SDL's Wayland driver prints a warning, once per
// try of a display: SDL is asked for its other drivers, in its own order.
void SkipUnreachableWayland() {
    // A driver choice already in the environment is left alone, even when it names wayland.
    if (std::getenv("SDL_VIDEODRIVER")) return;
    const char* runtimeFolder = std::getenv("XDG_RUNTIME_DIR");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A WAYLAND_DISPLAY starting with '/' is a full socket path that needs no runtime folder, so
    // Wayland stays in the list then.
    if ((runtimeFolder && *runtimeFolder) || (wayland && wayland[0] == '/')) return;
    std::string drivers;
    // The list keeps SDL's order without wayland: if SDL listed x11, wayland and offscreen, the
    // hint would become "x11,offscreen".
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (!name || std::strcmp(name, "wayland") == 0) continue;
        if (!drivers.empty()) drivers += ",";
        drivers += name;
    }
    // An empty list sets no hint, so SDL's default choice stands. The constructor calls this
    // before InitVideo, since the hint only counts at video start.
    if (!drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

// A message PumpEvents queued for one window; DispatchOneMessage hands it to that window's
// procedure with lParam 0.
struct PendingMessage {
    WindowHandle window;
    uint32_t message;
    uintptr_t wParam;
};

// A WindowHandle is the SDL_Window pointer itself, so no lookup table is needed; procs_ alone
// decides whether a handle is one of ours.
SDL_Window* ToSdl(WindowHandle window) { return reinterpret_cast<SDL_Window*>(window); }
WindowHandle ToHandle(SDL_Window* window) { return reinterpret_cast<WindowHandle>(window); }

// One instance exists, made by InstallSdlWindowSystem. All input arrives through PumpEvents, which
// each input query calls first, so a read sees events up to the moment of the call.
class SdlWindowSystem : public WindowSystem {
public:
    SdlWindowSystem() {
        // Pacing is the engine's own busy wait; never let SDL block on vsync.
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
        // Joystick events keep arriving while the window lacks focus.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        SkipUnreachableWayland();
        videoReady_ = InitVideo();
    }

    // Without a display SDL falls back to a driver that shows nothing; a
    // program nobody can see is a program without a window.
    static bool InitVideo() {
        // On failure the stored reason pairs the display asked for with SDL's own error text.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            videoProblem = DisplayProblem() + " (" + SDL_GetError() + ")";
            return false;
        }
        // A driver that shows nothing is still accepted when SDL_VIDEODRIVER named it; otherwise
        // video and events are shut down again, so nothing stays initialised.
        if (VideoDriverShowsWindows(SDL_GetCurrentVideoDriver(), std::getenv("SDL_VIDEODRIVER"))) return true;
        videoProblem = DisplayProblem();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }

    // Empty when video is ready; otherwise the reason InitVideo stored.
    std::string NoWindowReason() override { return videoReady_ ? std::string() : videoProblem; }

    // The GL attributes must be set before SDL_CreateWindow, because the window's pixel format is
    // chosen when it is made. Windows start hidden until ShowWindow, and only a style with all the
    // caption bits gets a border. Returns 0 without video or on failure.
    WindowHandle CreateWindow(const WindowSpec& layout) override {
        if (!videoReady_) return 0;
        SetGlAttributes(layout.samples);
        SDL_Window* window = SDL_CreateWindow(layout.title, layout.x, layout.y, layout.clientWidth, layout.clientHeight,
                                              SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) {
            std::fprintf(stderr, "SDL window: %s\n", SDL_GetError());
            return 0;
        }
        SDL_SetWindowBordered(window, (layout.style & kStyleCaption) == kStyleCaption ? SDL_TRUE : SDL_FALSE);
        procs_[ToHandle(window)] = layout.proc;
        return ToHandle(window);
    }

    // Unknown handles return false and SDL is not touched. Queued messages for the window are
    // dropped, so DispatchOneMessage never passes a destroyed handle to a procedure. The
    // full-screen record is also cleared, so RestoreDisplayMode leaves it alone.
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
        // Reads SDL's shown flag, so a window hidden by ShowWindow(false) reads as not visible.
        return IsWindow(window) && (SDL_GetWindowFlags(ToSdl(window)) & SDL_WINDOW_SHOWN) != 0;
    }

    void RaiseWindow(WindowHandle window) override {
        if (IsWindow(window)) SDL_RaiseWindow(ToSdl(window));
    }

    // Full screen happens only when ChangeDisplayMode has stored a mode (width above 0); otherwise
    // a popup-maximised style only gets the border rule. fullScreenWindow_ is set only when the
    // switch succeeds.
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

    // A full-screen window keeps the size and place of its mode; only its always-on-top flag
    // changes.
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
        // Gives the drawable size in pixels, which can differ from the window size on high-density
        // displays.
        SDL_GL_GetDrawableSize(ToSdl(window), width, height);
        return true;
    }

    // Uses display 0's desktop mode, or 640 by 480 without video or when the query fails.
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

    // Falls back to 24 when video is missing or the desktop mode cannot be read.
    int DesktopBitsPerPixel() override {
        SDL_DisplayMode mode{};
        if (videoReady_ && SDL_GetDesktopDisplayMode(0, &mode) == 0) return SDL_BITSPERPIXEL(mode.format);
        return 24;
    }

    // Only records the mode; the screen does not change until SetWindowStyle makes a window
    // popup-maximised. With bitsPerPixel 0 the first mode of that size in SDL's list is taken.
    // Asking for 800x600 at 16 bits when the display lists only 32-bit modes returns false and
    // keeps any earlier pending mode.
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

    // Takes the window that entered full screen back out and forgets the pending mode, so a later
    // popup-maximised style does not switch again until ChangeDisplayMode runs anew.
    void RestoreDisplayMode() override {
        if (fullScreenWindow_ && IsWindow(fullScreenWindow_)) SDL_SetWindowFullscreen(ToSdl(fullScreenWindow_), 0);
        fullScreenWindow_ = 0;
        pendingMode_ = SDL_DisplayMode{};
    }

    // Delivers at most one queued message for this window, oldest first, and says whether there
    // was one; messages for other windows stay queued. The entry is copied and erased before the
    // call, so a procedure that pumps events or destroys windows cannot invalidate the iterator or
    // get the same message twice. A window with no procedure still has its message used up.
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

    // The swap interval is set only when the context was made; 0 means SwapBuffers does not wait
    // for the display.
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

    // The frame count moves on even when the window is gone, so queued key and button changes are
    // not held back by a destroyed window.
    void SwapBuffers(WindowHandle window) override {
        if (IsWindow(window)) SDL_GL_SwapWindow(ToSdl(window));
        // A frame ends: the engine's next reads may take the next key changes.
        keys_.NextFrame();
        buttons_.NextFrame();
    }

    void* GetProcAddress(const char* name) override { return SDL_GL_GetProcAddress(name); }

    // The library is opened once, on the first call, and kept for the rest of the process.
    bool GlLibraryDefines(const char* name) override {
        // The library SDL loads GL from: its default unless the environment names another.
        static const host::SharedLibrary library = [] {
            const char* chosen = SDL_getenv("SDL_OPENGL_LIBRARY");
            return host::OpenSharedLibrary(chosen && *chosen ? chosen : "libGL.so.1");
        }();
        return host::FindOwnFunction(library, name) != nullptr;
    }

    const char* WindowSystemExtensions() override {
        // GLX offers multisample visuals through the same pixel-format query.
        return "WGL_ARB_extensions_string WGL_ARB_pixel_format WGL_ARB_multisample";
    }

    // Probes with a hidden 1x1 window that is made and destroyed at once. The attributes are reset
    // to no multisampling afterwards, so later windows get only what CreateWindow sets. Returns
    // the count asked for, not what the driver granted, or 0 when the probe fails.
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

    // Stored at once, so GetCursorPosition returns the new place before any motion event is
    // pumped.
    void SetCursorPosition(WindowHandle window, int x, int y) override {
        if (!IsWindow(window)) return;
        SDL_WarpMouseInWindow(ToSdl(window), x, y);
        cursorX_ = x;
        cursorY_ = y;
        cursorKnown_ = true;
    }

    // Each of the 256 entries goes through PressState::Read, so one call is one read of every key;
    // 0x80 marks a key as down.
    void GetKeyboardState(uint8_t state[256]) override {
        PumpEvents();
        const uint32_t now = SDL_GetTicks();
        for (int i = 0; i < 256; ++i) state[i] = keys_.Read(i, now) ? 0x80 : 0;
    }

    // Apart from the reads, this reports a press even after GetKeyboardState has taken it, and
    // then forgets the press.
    bool TakeKeyPress(uint8_t scanCode) override {
        PumpEvents();
        return keys_.TakePress(scanCode);
    }

    // True for a chord PumpEvents saw as the second key arrived, or for both keys held now. Asking
    // clears the flag, yet every call returns true while both keys stay held.
    bool TakeCloseChord() override {
        PumpEvents();
        const bool chord = closeChord_ || (keys_.Held(kDikLeftAlt) && keys_.Held(kDikF4));
        closeChord_ = false;
        return chord;
    }

    // Returns true even when joystick start-up fails; the joystick queries then find SDL_WasInit
    // false and report no devices.
    bool OpenInputDevices() override {
        if (!videoReady_) return false;
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) std::fprintf(stderr, "SDL joystick: %s\n", SDL_GetError());
        // Force feedback is optional: without it joysticks simply have none.
        hapticReady_ = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
        return true;
    }

    DeviceSetup OpenKeyboard(WindowHandle) override { return videoReady_ ? kDeviceReady : kDeviceMissing; }

    // Exclusive means relative mouse mode; failing to enter it reports the mouse as present but
    // not acquired.
    DeviceSetup OpenMouse(WindowHandle window, bool exclusive) override {
        if (!videoReady_) return kDeviceMissing;
        return SetMouseExclusive(window, exclusive) ? kDeviceReady : kDeviceNotAcquired;
    }

    // Pumping before the reset puts motion from before the switch into motion_ so it is thrown
    // away, instead of arriving after the switch.
    bool SetMouseExclusive(WindowHandle, bool exclusive) override {
        if (!videoReady_) return false;
        PumpEvents();
        // Relative mode hides the cursor and reports motion only; motion
        // gathered before the switch belongs to the other mode.
        motion_ = MouseMotion{};
        return SDL_SetRelativeMouseMode(exclusive ? SDL_TRUE : SDL_FALSE) == 0;
    }

    // Motion from many events is summed and handed over once: each call returns the sum since the
    // last call or mode switch, then zeroes it. Buttons follow the same per-frame press rules as
    // keys, with slot i going to bits[i].
    bool ReadMouse(MouseMotion* motion, uint32_t* buttons) override {
        if (!videoReady_) return false;
        PumpEvents();
        *motion = motion_;
        motion_ = MouseMotion{};
        const uint32_t now = SDL_GetTicks();
        const uint32_t bits[3] = {kMouseLeft, kMouseRight, kMouseMiddle};
        *buttons = 0;
        for (int i = 0; i < 3; ++i)
            if (buttons_.Read(i, now)) *buttons |= bits[i];
        return true;
    }

    bool GetCursorPosition(WindowHandle window, int* x, int* y) override {
        if (!IsWindow(window)) {
            *x = *y = 0;
            return false;
        }
        PumpEvents();
        if (cursorKnown_) {
            *x = cursorX_;
            *y = cursorY_;
            return true;
        }
        // No motion seen yet: the pointer's place on the screen relative to the window.
        int globalX = 0, globalY = 0, windowX = 0, windowY = 0;
        SDL_GetGlobalMouseState(&globalX, &globalY);
        SDL_GetWindowPosition(ToSdl(window), &windowX, &windowY);
        *x = globalX - windowX;
        *y = globalY - windowY;
        return true;
    }

    // Goes through SDL's key for the scancode in the current layout, then the keypad table, then
    // any key code from 32 to 255 taken as the character; so the DirectInput code for A gives 'a',
    // and 'A' with shift. Control keys below 32 give 0.
    int KeyCharacter(uint8_t scanCode, bool shift) override {
        const int sdl = SdlScancodeFromDik(scanCode);
        if (!sdl) return 0;
        const SDL_Keycode key = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sdl));
        int c = KeypadCharacter(key);
        if (!c && key >= 32 && key < 256) c = static_cast<int>(key);
        if (!c) return 0;
        return shift ? ShiftedCharacter(c) : c;
    }

    // Returns 0 when the joystick subsystem never started.
    int JoystickDeviceCount() override {
        if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return 0;
        SDL_JoystickUpdate();
        return SDL_NumJoysticks();
    }

    // The id is the SDL_Joystick pointer; it is 0 when the subsystem is off or the open fails.
    JoystickId OpenJoystick(int index, WindowHandle) override {
        if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return 0;
        return reinterpret_cast<JoystickId>(SDL_JoystickOpen(index));
    }

    // Any force-feedback device opened for the joystick is closed first, so its haptic entry never
    // outlives the pointer that keys it.
    void CloseJoystick(JoystickId id) override {
        auto haptic = haptics_.find(id);
        if (haptic != haptics_.end()) {
            if (haptic->second.device) SDL_HapticClose(haptic->second.device);
            haptics_.erase(haptic);
        }
        if (id) SDL_JoystickClose(reinterpret_cast<SDL_Joystick*>(id));
    }

    // An id of 0 or a device without a name gives ", ", two empty names.
    std::string JoystickName(JoystickId id) override {
        const char* name = id ? SDL_JoystickName(reinterpret_cast<SDL_Joystick*>(id)) : nullptr;
        std::string text = name ? name : "";
        // SDL has one name for both the device and its product.
        return text + ", " + text;
    }

    // Fills up to eight axes in the order X, Y, Z, the three rotations, then two sliders, with
    // SDL's raw axis values. Axes, hats and buttons the device lacks read 0, centred (0xFFFFFFFF)
    // and up; beyond 8 axes, 4 hats or 32 buttons the rest are ignored. A detached joystick
    // returns false and leaves state unwritten.
    bool ReadJoystick(JoystickId id, JoystickState* state) override {
        SDL_Joystick* joystick = reinterpret_cast<SDL_Joystick*>(id);
        if (!joystick) return false;
        SDL_JoystickUpdate();
        if (!SDL_JoystickGetAttached(joystick)) return false;
        int32_t* axes[8] = {&state->lX,  &state->lY,  &state->lZ,           &state->lRx,
                            &state->lRy, &state->lRz, &state->rglSlider[0], &state->rglSlider[1]};
        const int axisCount = SDL_JoystickNumAxes(joystick);
        for (int i = 0; i < 8; ++i) *axes[i] = i < axisCount ? SDL_JoystickGetAxis(joystick, i) : 0;
        const int hats = SDL_JoystickNumHats(joystick);
        for (int i = 0; i < 4; ++i)
            state->rgdwPOV[i] = i < hats ? PovFromHat(SDL_JoystickGetHat(joystick, i)) : 0xFFFFFFFFu;
        const int buttons = SDL_JoystickNumButtons(joystick);
        for (int i = 0; i < 32; ++i)
            state->rgbButtons[i] = (i < buttons && SDL_JoystickGetButton(joystick, i)) ? 0x80 : 0;
        return true;
    }

    // SDL has nothing to reacquire: any opened id counts as acquired.
    bool ReacquireJoystick(JoystickId id, WindowHandle) override { return id != 0; }

    // Only constant force counts, the one kind StartJoystickForce makes. The first call for an id
    // opens its haptic device.
    bool JoystickHasForce(JoystickId id) override {
        SDL_Haptic* haptic = HapticFor(id);
        return haptic && (SDL_HapticQuery(haptic) & SDL_HAPTIC_CONSTANT) != 0;
    }

    // Works only after HapticFor has made an entry for this id (through JoystickHasForce);
    // otherwise it returns false.
    bool StartJoystickForce(JoystickId id, const JoystickForce& force) override {
        auto entry = haptics_.find(id);
        if (entry == haptics_.end() || !entry->second.device) return false;
        HapticDevice& haptic = entry->second;
        SDL_HapticStopAll(haptic.device);
        // One effect per joystick: the last one is replaced, never leaked.
        if (haptic.effect >= 0) SDL_HapticDestroyEffect(haptic.device, haptic.effect);
        haptic.effect = -1;
        SDL_HapticEffect effect{};
        effect.type = SDL_HAPTIC_CONSTANT;
        effect.constant.direction.type = SDL_HAPTIC_CARTESIAN;
        effect.constant.direction.dir[0] = force.directionX;
        effect.constant.direction.dir[1] = force.directionY;
        effect.constant.length = force.durationMs;
        // Magnitude goes from 0..10000 to SDL's 0..32767: 5000 gives 5000 * 32767 / 10000 = 16383.
        // Values below 0 become 0 and values above 10000 stop at 32767.
        const int32_t level = force.magnitude * 32767 / 10000;
        effect.constant.level = static_cast<Sint16>(level > 32767 ? 32767 : (level < 0 ? 0 : level));
        haptic.effect = SDL_HapticNewEffect(haptic.device, &effect);
        // A failed creation leaves effect at -1, so the next call has nothing to destroy.
        if (haptic.effect < 0) return false;
        return SDL_HapticRunEffect(haptic.device, haptic.effect, static_cast<Uint32>(force.iterations)) == 0;
    }

    // Only codes 1, 2 and 4 map to buttons 0 to 2; every other virtual key returns false.
    bool AsyncKeyState(int virtualKey) override {
        // Keys always come through the keyboard state; only the buttons are asked this way.
        int button = -1;
        if (virtualKey == kVkLeftButton) button = 0;
        if (virtualKey == kVkRightButton) button = 1;
        if (virtualKey == kVkMiddleButton) button = 2;
        if (button < 0 || !videoReady_) return false;
        PumpEvents();
        return buttons_.Read(button, SDL_GetTicks());
    }

    // Reads 0,0 without video.
    void GetScreenCursorPosition(int* x, int* y) override {
        *x = *y = 0;
        if (videoReady_) SDL_GetGlobalMouseState(x, y);
    }

    void SetScreenCursorPosition(int x, int y) override {
        if (videoReady_) SDL_WarpMouseGlobal(x, y);
    }

    void ShowMessageBox(const char* caption, const char* text) override {
        // A box would block a run without a person in front of it: log it.
        std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    }

    void Beep() override {}

private:
    // SDL keeps these attributes for the whole process and reads them when a window is made, so
    // CreateWindow and the multisample probe both set them just before making one. Multisampling
    // is asked for only when samples is above 0.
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

    // An id with no window gives 0, which Post then drops.
    WindowHandle HandleFromId(uint32_t windowId) {
        SDL_Window* window = SDL_GetWindowFromID(windowId);
        return window ? ToHandle(window) : 0;
    }

    // Messages for windows not made here, or already destroyed, are dropped.
    void Post(WindowHandle window, uint32_t message, uintptr_t wParam) {
        if (window && IsWindow(window)) pending_.push_back({window, message, wParam});
    }

    // Drains SDL's whole queue. Key repeats and keys without a DirectInput code are skipped, so
    // PressState gets one change per physical press or release.
    void PumpEvents() {
        if (!videoReady_) return;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            switch (event.type) {
                case SDL_KEYDOWN:
                case SDL_KEYUP: {
                    uint8_t dik = DikFromSdlScancode(event.key.keysym.scancode);
                    if (!dik || event.key.repeat) break;
                    if (event.type == SDL_KEYDOWN) {
                        // The chord is judged on the keys held as this one
                        // arrives, not on what the reads have taken yet.
                        const uint8_t other = dik == kDikF4 ? kDikLeftAlt : dik == kDikLeftAlt ? kDikF4 : 0;
                        // With Alt held and then F4 going down, other is Alt and is held, so the
                        // chord is set before F4 itself is queued.
                        if (other && keys_.Held(other)) closeChord_ = true;
                        keys_.Press(dik);
                    } else {
                        keys_.Release(dik);
                    }
                    break;
                }
                // Each event gives both the absolute place and relative motion; the sums wait for
                // ReadMouse.
                case SDL_MOUSEMOTION:
                    cursorX_ = event.motion.x;
                    cursorY_ = event.motion.y;
                    cursorKnown_ = true;
                    motion_.dx += event.motion.xrel;
                    motion_.dy += event.motion.yrel;
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP: {
                    int button = ButtonIndex(event.button.button);
                    if (button < 0) break;
                    if (event.type == SDL_MOUSEBUTTONDOWN)
                        buttons_.Press(button);
                    else
                        buttons_.Release(button);
                    break;
                }
                case SDL_MOUSEWHEEL:
                    // A flipped wheel reports y reversed, so the sign is turned back and wheel
                    // sums always keep one direction.
                    motion_.wheel += event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
                    break;
                // On focus loss the key and button state is cleared before the deactivation
                // message is queued, so nothing reads as held afterwards.
                case SDL_WINDOWEVENT: {
                    WindowHandle window = HandleFromId(event.window.windowID);
                    if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) Post(window, kMsgActivate, 1);
                    if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                        // An inactive window no longer sees its keys and buttons held.
                        keys_.Clear();
                        buttons_.Clear();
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

    // An effect of -1 means none exists yet; StartJoystickForce destroys the old effect before it
    // makes another.
    struct HapticDevice {
        SDL_Haptic* device = nullptr;
        int effect = -1;
    };

    // Opened once per joystick; null when the joystick has no force feedback.
    SDL_Haptic* HapticFor(JoystickId id) {
        // A joystick without force feedback is recorded too, with a null device, so SDL is asked
        // only once per id.
        if (!id || !hapticReady_) return nullptr;
        auto found = haptics_.find(id);
        if (found != haptics_.end()) return found->second.device;
        HapticDevice haptic;
        SDL_Joystick* joystick = reinterpret_cast<SDL_Joystick*>(id);
        if (SDL_JoystickIsHaptic(joystick) == SDL_TRUE) haptic.device = SDL_HapticOpenFromJoystick(joystick);
        haptics_[id] = haptic;
        return haptic.device;
    }

    bool videoReady_ = false;
    bool hapticReady_ = false;
    // Indexed by DirectInput scan code.
    PressState<256> keys_;
    bool closeChord_ = false;  // Alt+F4 made since TakeCloseChord last asked
    PressState<3> buttons_;
    // Motion summed since the last ReadMouse or mouse mode switch.
    MouseMotion motion_;
    int cursorX_ = 0, cursorY_ = 0;
    // False until a motion event or SetCursorPosition gives a place.
    bool cursorKnown_ = false;
    std::map<JoystickId, HapticDevice> haptics_;
    // The windows made here, each with its procedure; IsWindow checks only this map.
    std::map<WindowHandle, WindowProc> procs_;
    std::deque<PendingMessage> pending_;
    // A width of 0 means no mode has been chosen.
    SDL_DisplayMode pendingMode_{};
    WindowHandle fullScreenWindow_ = 0;
};

}  // namespace

// Any driver other than offscreen and dummy counts as showing windows. Those two count only when
// the request list names them exactly, ignoring case: with "x11,DUMMY" and driver "dummy" the
// second entry matches, while "dummy2" does not, because the lengths must agree. A null request
// list means neither counts.
bool VideoDriverShowsWindows(const char* driver, const char* requested) {
    if (!driver) return false;
    if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return true;
    // SDL_VIDEODRIVER may list several drivers, separated by commas.
    const size_t length = std::strlen(driver);
    for (const char* name = requested; name && *name;) {
        const char* end = std::strchr(name, ',');
        const size_t nameLength = end ? static_cast<size_t>(end - name) : std::strlen(name);
        if (nameLength == length && SDL_strncasecmp(name, driver, length) == 0) return true;
        name = end ? end + 1 : nullptr;
    }
    return false;
}

// Puts a key into SDL's queue, where PumpEvents turns it into the same PressState change a real
// key makes. Codes without an SDL scancode return false. repeat stays 0 in the zeroed event, so
// the key is not skipped as a repeat.
bool PushKeyEvent(WindowHandle window, uint8_t scanCode, bool down) {
    const int scancode = SdlScancodeFromDik(scanCode);
    if (!scancode) return false;
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    event.key.windowID = SDL_GetWindowID(ToSdl(window));
    return SDL_PushEvent(&event) == 1;
}

// Made on the first call and never destroyed; later calls install the same instance again.
WindowSystem* InstallSdlWindowSystem() {
    static SdlWindowSystem* system = new SdlWindowSystem();
    SetWindowSystem(system);
    return system;
}

}  // namespace platform
