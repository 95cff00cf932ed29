// The BASIC-facing commands that draw objects, billboards, 3D text and debug
// shapes and select the textures objects are drawn with. Numbers arrive as
// doubles.
#pragma once

#include "runtime/strval.h"

// Bind the texture selection, then draw the slot (frames blended by t).
void DrawObject(double slot, double startFrame, double endFrame, double t, double loop);
// The same binding, then one frame unblended.
void DrawObjectFrame(double slot, double frame);
// Stores and binds the sprites of texture units 0 and 1 (negative: none).
void SelectTextures(double first, double second);
void SetTextureOffset(double u, double v);
// Objects drawn afterwards get sphere-mapped texture coordinates (any value
// but 0 switches it on).
void SetSphereMapping(double on);
// The sprite (truncated to a 16-bit signed number) as a camera-facing quad at
// the point; drawn without culling, after which the mode last given to
// SetCulling applies again.
void DrawBillboard(double sprite, double x, double y, double z, double scale);
// The text in the engine's current font at the point (size 0: flat on the
// screen at the projected point).
void DrawText3D(const StrVal& text, double x, double y, double z, double size);
void DrawAxes(double x, double y, double z);
// Width and size are clamped to 1..512.
void DrawLine3D(double x1, double y1, double z1, double x2, double y2, double z2, double width, double colour);
void DrawPoint3D(double x, double y, double z, double size, double colour);
