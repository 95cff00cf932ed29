// OpenGLRainbows: the window and its GL context, windowed and full-screen
// modes, the millisecond clock, frame presentation with busy-wait pacing,
// and the 2D view every drawing method assumes.
#include <GL/gl.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "media/desktop/gl_entry_points.h"
#include "media/desktop/opengl_rainbows.h"
#include "platform/host.h"
#include "runtime/error_log.h"

using platform::Windows;

namespace {

// Process-wide state of the renderer.
int32_t hasPerformanceCounter = 0;
// Ticks per second of the host counter; NowMs divides by it only while hasPerformanceCounter is
// set, so it is never used while still 0.
double counterFrequency = 0.0;
// Set by the first CreateGameWindow that finds a game window procedure; later calls skip that
// check.
int32_t classRegistered = 0;
// Limits the software-renderer message box and log entry to once per process.
int32_t softwareWarningGiven = 0;
// Handed to every window OpenWindow creates; CreateGameWindow fails while this is null and the
// class is not yet registered.
platform::WindowProc gameWindowProc = nullptr;

const char* kClassName = "Quenbry";

// True only when name is a whole space-separated entry of list, so a name that is just the start
// of a longer entry does not match; null or empty input answers false.
bool HasWholeWord(const char* list, const char* name) {
    if (!list || !name || !*name) return false;
    size_t length = std::strlen(name);
    // Each hit is checked and the search resumes one character later, so a partial match early in
    // the list does not hide a whole one further on.
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name)) {
        bool startsWord = p == list || p[-1] == ' ';
        bool endsWord = p[length] == 0 || p[length] == ' ';
        if (startsWord && endsWord) return true;
    }
    return false;
}

}  // namespace

void SetGameWindowProc(platform::WindowProc proc) { gameWindowProc = proc; }

// Only an exact match of the whole renderer string counts; null answers false.
bool IsSoftwareRendererName(const char* renderer) {
    return renderer != nullptr && std::strcmp(renderer, "Mesa Windows GDI Driver") == 0;
}

// With no counter frequency from the host, NowMs falls back to the whole-millisecond tick clock.
void OpenGLRainbows::StartFrameTimer() {
    hasPerformanceCounter = 0;
    int64_t frequency = host::GetClock().Frequency();
    if (frequency > 0) {
        counterFrequency = static_cast<double>(frequency);
        hasPerformanceCounter = 1;
    }
}

// Counter ticks times 1000 divided by ticks per second gives milliseconds with a fraction; without
// a counter the result is whole milliseconds.
double OpenGLRainbows::NowMs() const {
    host::Clock& clock = host::GetClock();
    if (hasPerformanceCounter)
        return static_cast<double>(clock.Counter()) * static_cast<double>(1000.0f) / counterFrequency;
    return static_cast<double>(clock.TickMs());
}

// 60 fps gives about 16.67 ms per frame; zero or negative fps gives 2 ms, the step
// SwapBuffersAndPace then uses.
void OpenGLRainbows::SetFrameRate(int32_t fps) { msPerFrame = fps > 0 ? 1000.0 / fps : 2.0; }

WindowHandle OpenGLRainbows::OpenWindow(const char* title, int32_t w, int32_t h) {
    platform::WindowSpec layout;
    int screenWidth = 0, screenHeight = 0;
    Windows().GetScreenSize(&screenWidth, &screenHeight);
    layout.title = title;
    // Centring uses w and h as given, even when a zero size picks the 320 by 240 default below.
    layout.x = (screenWidth - w) / 2;
    layout.y = (screenHeight - h) / 2;
    layout.clientWidth = w > 0 ? w : 320;
    layout.clientHeight = h > 0 ? h : 240;
    layout.style = platform::kStyleCaption;
    layout.samples = samples;
    layout.proc = gameWindowProc;
    return Windows().CreateWindow(layout);
}

// Answers 1 once the window is shown with a current GL context and the 2D view set, and 0 when no
// window procedure is set or the window cannot be made; zero w, h or bits take the client size or
// the desktop depth.
uint8_t OpenGLRainbows::CreateGameWindow(uintptr_t moduleInstance, int32_t w, int32_t h, int32_t bits, int32_t fps,
                                         int32_t wantedSamples, int32_t) {
    SetFrameRate(fps);
    if (!classRegistered) {
        // The class is the window procedure; without one there is nothing to register.
        if (!gameWindowProc) return 0;
        classRegistered = 1;
    }
    instance = moduleInstance;
    samples = wantedSamples;

    // A multisampled pixel format is chosen before the window exists here, so
    // the format search runs first and the window is made once.
    if (samples != 0) {
        int32_t format = ChooseMultisampleFormat(samples);
        // From here samples holds the format number the search returned, or 0 when none was found,
        // and OpenWindow passes that on.
        if (format == 0) samples = 0; else samples = format;
    }

    window = OpenWindow(kClassName, w, h);
    if (!window) return 0;

    int clientWidth = 0, clientHeight = 0;
    Windows().GetClientSize(window, &clientWidth, &clientHeight);
    if (bits == 0) bits = Windows().DesktopBitsPerPixel();
    // std::abs keeps the stored size non-negative whatever sign the host reports.
    if (w == 0) w = std::abs(clientWidth);
    if (h == 0) h = std::abs(clientHeight);
    fullScreen = 0;
    colorBits = bits;
    width = w;
    height = h;

    // A context kept from an earlier window is tried first; if it cannot be made current on this
    // window, a new one is created for it.
    if (!glContext) glContext = Windows().CreateGlContext(window);
    if (!Windows().MakeCurrent(window, glContext)) {
        Windows().DeleteGlContext(glContext);
        glContext = Windows().CreateGlContext(window);
        Windows().MakeCurrent(window, glContext);
    }

    if (!softwareWarningGiven) {
        // The renderer string is read once per process and reused by later calls.
        static const char* rendererName = nullptr;
        static bool rendererFetched = false;
        if (!rendererFetched) {
            rendererName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
            rendererFetched = true;
        }
        if (IsSoftwareRendererName(rendererName)) {
            softwareWarningGiven = 1;
            Windows().ShowMessageBox("!!OpenGL Software Emulation!!",
                                     "Please update your GFX adapter's driver\nso it can render OpenGL by HARDWARE\n\n\n"
                                     "Bitte aktualisieren Sie Ihren\nGrafkkartentreiber, damit er OpenGL\n"
                                     "per HARDWARE unterst\xfctzt!");
            AppendErrorLog("OpenGL Software Emulation");
        }
    }

    colorBits = bits;
    height = h;
    width = w;
    fullScreen = 0;
    // The first frame presented does not wait; deadlines count on from this moment.
    nextFrameTime = NowMs();

    // These run only after MakeCurrent, because loading GL entry points needs a current context.
    LoadGlEntryPoints();
    LoadFramebufferEntryPoints();

    Windows().ShowWindow(window, true);
    // A zero size means the whole width by height.
    Setup2DView(0, 0, 0, 0);
    glReady = 1;
    return 1;
}

// Answers a pixel format number above 0, or 0 when WGL_ARB_multisample is not listed or no count
// down to 1 gives a format; halving means 6 tries 6, 3 and 1.
int32_t OpenGLRainbows::ChooseMultisampleFormat(int32_t wanted) {
    const char* extensions = Windows().WindowSystemExtensions();
    // When the window system gives no extension string, the GL list is searched instead.
    if (!extensions || !*extensions) extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!extensions) return 0;
    if (!HasWholeWord(extensions, "WGL_ARB_multisample")) return 0;
    // 8 samples try 8, 4, 2 and 1.
    for (int32_t n = wanted; n > 0; n /= 2) {
        int32_t format = Windows().ChooseMultisampleFormat(n);
        if (format > 0) return format;
    }
    return 0;
}

int32_t OpenGLRainbows::HasGlExtension(const char* name) {
    const char* extensions = Windows().WindowSystemExtensions();
    // Both lists are joined with one space so every name stays a whole word; a null list adds
    // nothing.
    std::string both = std::string(extensions ? extensions : "");
    const char* glExtensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (glExtensions) both += std::string(both.empty() ? "" : " ") + glExtensions;
    return HasWholeWord(both.c_str(), name) ? 1 : 0;
}

uint8_t OpenGLRainbows::SetFullscreenMode() {
    int desktopBits = Windows().DesktopBitsPerPixel();
    // The stored depth is asked for only when it differs from the desktop's, 0 meaning the current
    // depth; if that mode fails, the same size at the current depth is tried.
    int wantedBits = colorBits != 0 && colorBits != desktopBits ? colorBits : 0;
    if (!Windows().ChangeDisplayMode(window, width, height, wantedBits) &&
        !Windows().ChangeDisplayMode(window, width, height, 0)) {
        Windows().Beep();
        AppendErrorLog("No Fullscreen Mode available");
        SetWindowedMode();
        return 0;
    }
    WindowHandle oldWindow = window;
    // The title is read before the window is replaced, cut to 512 characters.
    std::string oldTitle = Windows().GetWindowText(oldWindow).substr(0, 512);

    // The frame rate is recovered from msPerFrame so the new window keeps its pacing; 2 ms gives
    // 500 fps.
    int32_t fps = msPerFrame > 0 ? static_cast<int32_t>(1000.0 / msPerFrame) : 5;
    if (!CreateGameWindow(instance, width, height, colorBits, fps, samples)) {
        // Leave the display as it was rather than stranded in the new mode.
        Windows().RestoreDisplayMode();
        window = oldWindow;
        return 0;
    }
    Windows().SetWindowText(window, oldTitle.c_str());
    // The old window goes only after the new one exists and carries its title.
    if (oldWindow != window) Windows().DestroyWindow(oldWindow);
    Setup2DView(0, 0, 0, 0);

    Windows().SetWindowStyle(window, platform::kStylePopupMaximised);
    Windows().ShowWindow(window, true);
    Windows().RaiseWindow(window);
    // The window covers the screen from the top-left corner at the mode's size.
    Windows().PlaceWindow(window, 0, 0, width, height, true);
    fullScreen = 1;
    return 1;
}

uint8_t OpenGLRainbows::SetWindowedMode() {
    // Only a display changed by SetFullscreenMode is restored, followed by the settle pause.
    if (fullScreen == 1) {
        Windows().RestoreDisplayMode();
        SettleWindowPlacements();
    }
    Windows().SetWindowStyle(window, platform::kStyleWindowed);
    int x = 0, y = 0;
    // When the host gives no position, the window is centred on the screen.
    if (!Windows().GetWindowPosition(window, &x, &y)) {
        int screenWidth = 0, screenHeight = 0;
        Windows().GetScreenSize(&screenWidth, &screenHeight);
        x = (screenWidth - width) / 2;
        y = (screenHeight - height) / 2;
    }
    Windows().PlaceWindow(window, x, y, width, height, false);
    Windows().ShowWindow(window, true);
    Windows().RaiseWindow(window);
    Setup2DView(0, 0, 0, 0);
    fullScreen = 0;
    return 1;
}

// Zero for w, h or bits keeps the stored value, so ChangeScreenMode(0, 0, 0, 1) goes full screen
// at the current size.
uint8_t OpenGLRainbows::ChangeScreenMode(int32_t w, int32_t h, int32_t bits, int32_t fullScreenWanted) {
    if (w != 0) width = w;
    if (h != 0) height = h;
    if (bits != 0) colorBits = bits;
    return fullScreenWanted != 0 ? SetFullscreenMode() : SetWindowedMode();
}

uint8_t OpenGLRainbows::HideWindow() {
    if (fullScreen == 1) Windows().RestoreDisplayMode();
    Windows().SetWindowStyle(window, platform::kStyleHidden);
    Windows().ShowWindow(window, false);
    fullScreen = 0;
    return 1;
}

// Sprites are freed even when there is no window, which answers false; otherwise the result is
// whether the host destroyed the window.
bool OpenGLRainbows::CloseGameWindow() {
    FreeAllSprites();
    if (!window) return false;
    SetWindowedMode();
    // The context is released from the window but not deleted here, so a later CreateGameWindow
    // tries it again.
    Windows().MakeCurrent(window, 0);
    bool destroyed = Windows().DestroyWindow(window);
    width = 0;
    height = 0;
    window = 0;
    return destroyed;
}

uint8_t OpenGLRainbows::DispatchPendingMessages() {
    // Loops until the host reports no more messages for the window.
    while (Windows().DispatchOneMessage(window)) {
    }
    return 1;
}

// Returns the milliseconds spent waiting plus 1, so the result is at least 1 even when no wait was
// needed.
double OpenGLRainbows::SwapBuffersAndPace() {
    EndOffscreenDrawing();
    Windows().SwapBuffers(window);
    // The back buffer is cleared at once, ready for the next frame.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    double t0 = NowMs();
    double now = t0;
    // Busy wait, still handling messages, until the deadline has passed.
    for (;;) {
        // Pending messages come first; the clock is read only when none is waiting.
        if (Windows().DispatchOneMessage(window)) continue;
        now = NowMs();
        if (nextFrameTime < now) break;
    }
    // Deadlines advance in whole frames; missed frames are skipped.
    nextFrameTime += msPerFrame;
    // The check keeps the catch-up loop from spinning when msPerFrame is not positive.
    if (msPerFrame > 0)
        while (nextFrameTime < now) nextFrameTime += msPerFrame;
    return now - t0 + 1.0;
}

// A zero or negative w or h selects the full width by height; x and y place the view from the
// top-left.
void OpenGLRainbows::Setup2DView(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (w <= 0 || h <= 0) {
        w = width;
        h = height;
    }
    viewX = x;
    viewY = y;
    viewWidth = w;
    viewHeight = h;
    // y counts from the top of the surface drawn on: the window, or the
    // current screen's picture.
    glViewport(x, DrawingSurfaceHeight() - h - y, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Swapping bottom and top puts y 0 at the top, one unit per pixel.
    glOrtho(0, w, h, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glEnable(GL_ALPHA_TEST);
    // Fragments with alpha at or below 0.05 are discarded, so nearly clear texels leave nothing
    // behind.
    glAlphaFunc(GL_GREATER, 0.05f);
    glColor4f(1, 1, 1, 1);
    glClearColor(0, 0, 0, 1);
    glDisable(GL_FOG);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_POINT_SMOOTH);
    glDisable(GL_POLYGON_SMOOTH);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_POLYGON_OFFSET_POINT);
    glDisable(GL_AUTO_NORMAL);
    glDisable(GL_NORMALIZE);
    glDisable(GL_LIGHTING);
    glShadeModel(GL_FLAT);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_DITHER);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_FASTEST);
    smoothing = 1;
    BindSprite(-1, -1, 0, nullptr);
}

// The window and display mode stay as they are; only the stored size and the 2D view change.
void OpenGLRainbows::SetScreenSize(int32_t w, int32_t h) {
    width = w;
    height = h;
    Setup2DView(0, 0, 0, 0);
}

void OpenGLRainbows::ClearColorBuffer() { glClear(GL_COLOR_BUFFER_BIT); }

// Nothing in the program records other windows' placements, and the window
// system keeps them itself, so these keep only the settle pause.
void OpenGLRainbows::SaveWindowPlacements() {}
void OpenGLRainbows::RestoreWindowPlacements() {}
// Blocks the calling thread for 500 ms each time the display mode is restored.
void OpenGLRainbows::SettleWindowPlacements() {
    RestoreWindowPlacements();
    host::GetClock().Sleep(500);
    RestoreWindowPlacements();
}
