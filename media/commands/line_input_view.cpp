// Line input's drawing through the program's renderer.
//
// PENDING: the renderer's screen grab into a picture layer (GrabPictureLayer)
// comes with the picture-layer work. Until it is on this branch the grab does
// nothing, so layer 3 stays empty; drawing and freeing it already go through
// the renderer, and so does the text.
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

void DrawLineInputText(const StrVal& text, float x, float y) {
    if (engine.renderer) engine.renderer->RenderText(engine.currentFont, StrValCStr(text), x, y, 0.0f);
}

void FreeLineInputBackdrop() {
    if (engine.renderer) engine.renderer->FreePictureLayer(kLineInputLayer);
}
