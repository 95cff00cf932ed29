// The 2D commands start-up and the frame step need.
#include "media/commands/commands_2d.h"

#include "renderer.h"
#include "runtime/engine_state.h"

void ClearBackground() {
    if (!engine.renderer) return;
    engine.renderer->FreePictureLayer(0);
    engine.renderer->ClearColorBuffer();
}

void LoadFont(StrVal&, double) {
    // Font pictures come with the font loader; until then slot 0 stays empty
    // and text measures and draws as nothing.
}

void GetFontSize(double& width, double& height) {
    int32_t w = 0, h = 0;
    if (engine.renderer) engine.renderer->GetFontCellSize(engine.currentFont, &w, &h);
    width = w;
    height = h;
}

void GetScreenSize(double& width, double& height) {
    width = engine.renderer ? engine.renderer->width : 0;
    height = engine.renderer ? engine.renderer->height : 0;
}

void PrintText(StrVal&, double, double) {}
