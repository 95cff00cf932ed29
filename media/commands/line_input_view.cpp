// Line input's drawing through the program's renderer: the screen grabbed
// into layer 3 as the backdrop, drawn under the text while typing.
#include "media/commands/line_input_view.h"

#include "renderer.h"
#include "runtime/engine_state.h"

namespace {
constexpr int32_t kLineInputLayer = 3;
}

void GrabLineInputBackdrop() {
    if (engine.renderer) engine.renderer->GrabPictureLayer(kLineInputLayer);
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
