// The handheld frame step and the clock commands it shares with the desktop:
// time stamps from the renderer's clock, the buttons polled, both volume
// buttons end the program, then the frame is presented and the per-frame
// drawing state reset.
#include "engine3d/rainbows3d.h"
#include "handheld/device/input_device.h"
#include "handheld/program/handheld_lifecycle.h"
#include "handheld/renderer/opengl_rainbows.h"
#include "runtime/convert.h"
#include "runtime/engine_state.h"
#include "runtime/errors.h"
#include "runtime/lifecycle.h"

namespace {

// Escape: both volume buttons held together.
constexpr int32_t kEscapeKey = 1;

[[noreturn]] void EndFromFrameStep() {
    engine.errorCode = 0;
    engine.errorLine = engine.currentLine;
    ProgramEnd();
}

}  // namespace

double RawClockMs() { return engine.renderer ? engine.renderer->NowMs() : 0.0; }

void AdvanceFrame() {
    engine.previousMs = engine.nowMs;
    engine.nowMs = RawClockMs();
    if (engine.inputDevice) {
        engine.inputDevice->PollKeyboard();
        engine.inputDevice->newSample = 1;
        if (engine.escEndsProgram && engine.inputDevice->KeyDown(kEscapeKey)) EndFromFrameStep();
    }
    if (engine.rainbows3D) engine.rainbows3D->SetShadowPass(false);
    OpenGLRainbows* renderer = engine.renderer;
    if (!renderer) return;
    renderer->DispatchPendingMessages();
    renderer->SwapBuffersAndPace();
    renderer->ApplyAlphaMode(0.0f);  // blending off, drawing alpha 1.0
    renderer->RenderPictureLayer(0);
    renderer->Setup2DView(0, 0, 0, 0);
    SetTextureMipmap(0);
}

double GetFrameDuration() {
    const double duration = engine.nowMs - engine.previousMs;
    return duration <= 0 ? 1.0 : duration;
}

void SetFrameLimit(double fps) {
    if (engine.renderer) engine.renderer->SetFrameRate(DoubleToInt(fps));
}

double IsFullScreen() { return engine.renderer && engine.renderer->fullScreen ? 1.0 : 0.0; }

void SetScreenMode(double width, double height, double fullScreen) {
    engine.width = DoubleToInt(width);
    engine.height = DoubleToInt(height);
    engine.fullScreen = DoubleToInt(fullScreen);
    if (engine.renderer) engine.renderer->ChangeScreenMode(engine.width, engine.height, 0, engine.fullScreen);
    for (int i = 0; i < 5; ++i) AdvanceFrame();
}
