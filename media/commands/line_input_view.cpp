// Line input's drawing through the program's renderer.
//
// PENDING: the renderer's screen grab into a picture layer (GrabPictureLayer)
// and its text drawing (RenderText) come with the 2D drawing work. Until they
// are on this branch, the grab and the text draw nothing; the backdrop layer
// is already drawn and freed through the renderer.
#include "media/commands/line_input_view.h"

#include "renderer.h"
#include "runtime/engine_state.h"

namespace {
constexpr int32_t kLineInputLayer = 3;
}

void GrabLineInputBackdrop() {
    // PENDING: engine.renderer->GrabPictureLayer(kLineInputLayer);
}

void DrawLineInputBackdrop() {
    if (engine.renderer) engine.renderer->RenderPictureLayer(kLineInputLayer);
}

void DrawLineInputText(const StrVal&, float, float) {
    // PENDING: engine.renderer->RenderText(engine.currentFont, StrValCStr(text), x, y, 0.0f);
}

void FreeLineInputBackdrop() {
    if (engine.renderer) engine.renderer->FreePictureLayer(kLineInputLayer);
}
