// The frame step, the engine clock and its commands, the main window's
// procedure and the run-time screen-mode change.
#include <GL/gl.h>

#include "desktop/desktop_lifecycle.h"
#include "engine3d/rainbows3d.h"
#include "media/commands/music_commands.h"
#include "media/desktop/input_device.h"
#include "media/desktop/opengl_rainbows.h"
#include "media/desktop/sound_device.h"
#include "platform/host.h"
#include "platform/window_system.h"
#include "runtime/convert.h"
#include "runtime/engine_state.h"
#include "runtime/errors.h"
#include "runtime/lifecycle_trace.h"

using platform::Windows;

namespace {

// Records error code 0 and the current line, so the end looks like a normal stop from the running
// line.
[[noreturn]] void EndFromFrameStep() {
    engine.errorCode = 0;
    engine.errorLine = engine.currentLine;
    ProgramEnd();
}

void PumpMessages() {
    if (engine.renderer) engine.renderer->DispatchPendingMessages();
}

}  // namespace

// Prefers the renderer's clock so that timer readings match frame timing. Without a renderer, the
// counter is converted as counter*1000/frequency (3,000,000 at 1,000,000 Hz gives 3000 ms). When
// the frequency is zero or negative, the millisecond tick is used instead.
double RawClockMs() {
    if (engine.renderer) return engine.renderer->NowMs();
    host::Clock& clock = host::GetClock();
    int64_t frequency = clock.Frequency();
    if (frequency > 0) return static_cast<double>(clock.Counter()) * 1000.0 / static_cast<double>(frequency);
    return static_cast<double>(clock.TickMs());
}

double GetTimerMs() { return RawClockMs() - engine.startMs; }

// Never returns zero or less: two equal clock readings give 1.0.
double GetFrameDuration() {
    double duration = engine.nowMs - engine.previousMs;
    return duration <= 0 ? 1.0 : duration;
}

void SleepMs(double ms) {
    // The system sleep takes an unsigned count: a negative time sleeps not at all.
    int32_t whole = DoubleToInt(ms);
    host::GetClock().Sleep(whole > 0 ? static_cast<uint32_t>(whole) : 0);
}

void SetFrameLimit(double fps) {
    if (engine.renderer) engine.renderer->SetFrameRate(DoubleToInt(fps));
}

double IsFullScreen() { return engine.renderer && engine.renderer->fullScreen ? 1.0 : 0.0; }

// Frame times are read before the pause loop, so time spent paused ends up in the next frame's
// duration.
void AdvanceFrame() {
    OpenGLRainbows* renderer = engine.renderer;
    // In debug mode the window is shown and raised on every frame.
    if (engine.debug != 0 && engine.mainWindow) {
        Windows().ShowWindow(engine.mainWindow, true);
        Windows().RaiseWindow(engine.mainWindow);
    }
    engine.previousMs = engine.nowMs;
    engine.nowMs = RawClockMs();

    // Only a dispatched activation message clears engine.paused (see MainWindowProc), so pumping
    // messages here is what can end the loop. Music keeps running meanwhile, checked every 100 ms.
    while (engine.paused) {
        RunMusicCheck();
        PumpMessages();
        host::GetClock().Sleep(100);
    }

    if (engine.inputDevice) {
        engine.inputDevice->PollKeyboard();
        engine.inputDevice->newSample = 1;
        InputDevice& input = *engine.inputDevice;
        // A tap that the program's own key reads took since the last frame counts too.
        const bool escapePressed = input.TakeEscapePress();
        if (engine.escEndsProgram && (input.KeyDown(129) || input.KeyDown(1) || escapePressed)) EndFromFrameStep();
        // The close chord ends the program whatever escEndsProgram says.
        if (input.TakeCloseChord()) EndFromFrameStep();
    }

    if (engine.rainbows3D) engine.rainbows3D->SetShadowPass(false);
    TraceLifecycle("shadow pass off");
    RunMusicCheck();
    PumpMessages();
    // Without a renderer nothing is presented and no drawing state is reset.
    if (!renderer) return;
    renderer->SwapBuffersAndPace();
    TraceLifecycle("present");

    // These steps leave the next frame with blending off, opaque white colour, picture layer 0, a
    // 2D view, no mipmapping and no shader.
    glEnable(GL_BLEND);
    glDisable(GL_BLEND);
    renderer->drawingAlpha = 1.0f;
    glColor4f(1, 1, 1, 1);
    renderer->RenderPictureLayer(0);
    renderer->Setup2DView(0, 0, 0, 0);
    SetTextureMipmap(0);
    TraceLifecycle("mipmap off");
    if (engine.rainbows3D) engine.rainbows3D->UseShader(static_cast<uint32_t>(-1));
    TraceLifecycle("no shader");
}

intptr_t MainWindowProc(WindowHandle, uint32_t message, uintptr_t wParam, intptr_t) {
    switch (message) {
        case platform::kMsgActivate: {
            // The low 16 bits give the activation state. State 0 pauses and marks the title, 1 or
            // 2 resumes, and other values change nothing.
            uint32_t state = wParam & 0xFFFF;
            if (engine.debug != 0 || !engine.pauseWhenInactive) return 0;
            if (state == 0) {
                std::string text = std::string(StrValCStr(engine.title)) + " <pause>";
                Windows().SetWindowText(engine.mainWindow, text.c_str());
                engine.paused = 1;
            } else if (state == 1 || state == 2) {
                Windows().SetWindowText(engine.mainWindow, StrValCStr(engine.title));
                engine.paused = 0;
            }
            return 0;
        }
        case platform::kMsgClose:
            ProgramEnd();
        case platform::kMsgEraseBackground:
            return 1;
        case platform::kMsgSysCommand: {
            // The low four bits are masked off before comparing. Screen-saver and monitor-power
            // commands are answered with 0.
            uint32_t command = wParam & 0xFFF0;
            if (command == platform::kScScreenSave || command == platform::kScMonitorPower) return 0;
            if (command == platform::kScClose) ProgramEnd();
            return 0;
        }
        default:
            return 0;
    }
}

// The size and mode are stored first, so without a renderer they are only recorded. After the
// change, the input and sound devices take the renderer's current window.
void SetScreenMode(double width, double height, double fullScreen) {
    engine.width = DoubleToInt(width);
    engine.height = DoubleToInt(height);
    engine.fullScreen = DoubleToInt(fullScreen);
    if (!engine.renderer) return;
    engine.renderer->ChangeScreenMode(engine.width, engine.height, 0, engine.fullScreen);
    engine.mainWindow = engine.renderer->window;
    if (engine.inputDevice) {
        engine.inputDevice->window = engine.renderer->window;
        engine.inputDevice->ApplyPointerSetting(engine.inputDevice->pointerVisible != 0);
    }
    if (engine.soundDevice) engine.soundDevice->SetSoundWindow(engine.renderer->window);
    // Runs five full frame steps after the change. Each one presents, resets the drawing state and
    // can pause or end the program.
    for (int i = 0; i < 5; ++i) AdvanceFrame();
}
