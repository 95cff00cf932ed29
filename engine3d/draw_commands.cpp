// Object drawing, texture selection and debug shape commands over the
// engine's single Rainbows3D object.
#include "engine3d/draw_commands.h"

#include <cmath>

#include "engine3d/draw_backend.h"
#include "engine3d/light_shader_commands.h"
#include "engine3d/rainbows3d.h"
#include "engine3d/space_commands.h"
#include "runtime/convert.h"
#include "runtime/engine_state.h"

namespace {

// The texture selection as the draw commands bind it before each draw.
void BindSelection() { GetDrawBackend().BindSprites(selectedTexture, selectedTexture2, textureMipmap, nullptr); }

// The value is converted to float before clamping, so 0.3 becomes 1, 700 becomes 512 and 4.5 stays
// 4.5; fmax drops a NaN, so a NaN width becomes 1.
float ClampedWidth(double value) { return std::fmin(std::fmax(static_cast<float>(value), 1.0f), 512.0f); }

}  // namespace

// Without a Rainbows3D object nothing happens, not even the binding. The binding runs on every
// draw from the globals SelectTextures stores, so the units show the selection current at draw
// time.
void DrawObject(double slot, double startFrame, double endFrame, double t, double loop) {
    if (!engine.rainbows3D) return;
    BindSelection();
    engine.rainbows3D->DrawObject(DoubleToInt(slot), DoubleToInt(startFrame), DoubleToInt(endFrame),
                                  static_cast<float>(t), DoubleToFlag(loop));
}

void DrawObjectFrame(double slot, double frame) {
    if (!engine.rainbows3D) return;
    BindSelection();
    const int32_t shown = DoubleToInt(frame);
    // The same frame serves as start and end, with t 0 and looping off, so there is nothing to
    // blend between.
    engine.rainbows3D->DrawObject(DoubleToInt(slot), shown, shown, 0.0f, false);
}

// The numbers are stored even when no Rainbows3D object exists, so a later draw binds them; the
// sampler uniforms are set only when the engine is there.
void SelectTextures(double first, double second) {
    selectedTexture = DoubleToInt(first);
    selectedTexture2 = DoubleToInt(second);
    BindSelection();
    if (engine.rainbows3D) SetSamplerUniforms();
}

void SetTextureOffset(double u, double v) {
    if (engine.rainbows3D) engine.rainbows3D->SetTextureOffset(static_cast<float>(u), static_cast<float>(v));
}

void SetSphereMapping(double on) {
    // Any non-zero flag stores 1. Only the engine field changes here; objects drawn afterwards
    // pick it up.
    if (engine.rainbows3D) engine.rainbows3D->sphereMapping = DoubleToFlag(on) ? 1 : 0;
}

void DrawBillboard(double sprite, double x, double y, double z, double scale) {
    if (!engine.rainbows3D) return;
    // The quad faces the camera counter-clockwise; whatever culling was
    // switched on since, the program's own SetCulling choice comes back.
    engine.rainbows3D->SetCullMode(-1);
    const int16_t number = static_cast<int16_t>(DoubleToInt(sprite));
    GetDrawBackend().DrawBillboard(number, {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)},
                                   static_cast<float>(scale));
    // The restored mode is the saved SetCulling choice, not whatever mode was in force when this
    // call began.
    engine.rainbows3D->SetCullMode(savedCullMode);
}

void DrawText3D(const StrVal& text, double x, double y, double z, double size) {
    // Unlike the other commands, this one needs no Rainbows3D object: the text goes straight to
    // the backend with the engine's current font.
    GetDrawBackend().DrawText3D(engine.currentFont, StrValCStr(text),
                                {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)},
                                static_cast<float>(size));
}

void DrawAxes(double x, double y, double z) {
    if (engine.rainbows3D)
        engine.rainbows3D->DrawAxes(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

void DrawLine3D(double x1, double y1, double z1, double x2, double y2, double z2, double width, double colour) {
    if (!engine.rainbows3D) return;
    const float from[3] = {static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(z1)};
    const float to[3] = {static_cast<float>(x2), static_cast<float>(y2), static_cast<float>(z2)};
    // The colour goes through DoubleToColor and is passed on as a signed 32-bit value. The width
    // uses the same 1..512 clamp as the point size below, so a width of 0 still draws at 1.
    engine.rainbows3D->DrawDebugLine(from, to, static_cast<int32_t>(DoubleToColor(colour)), ClampedWidth(width));
}

void DrawPoint3D(double x, double y, double z, double size, double colour) {
    if (!engine.rainbows3D) return;
    const float point[3] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    engine.rainbows3D->DrawDebugPoint(point, static_cast<int32_t>(DoubleToColor(colour)), ClampedWidth(size));
}
