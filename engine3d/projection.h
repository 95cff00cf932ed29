// Mapping points between 3D space and the screen through the current view
// (viewport, projection and model-view matrices).
#pragma once

#include "engine3d/view_backend.h"

// Screen x, y (y down from the top of the surface drawn on) and depth 0..1
// of a point; false, with the outputs untouched, when its clip w is 0.
bool ProjectToScreen(const ViewState& view, float x, float y, float z, float& screenX, float& screenY, float& depth);
// The point at a GL window position (y up from the bottom) and depth; a
// singular view inverts as the identity. False, outputs untouched, when the
// result's w is 0.
bool UnprojectFromScreen(const ViewState& view, float windowX, float windowY, float depth, float& x, float& y,
                         float& z);

// The same through the installed view backend; false where it has no view.
bool ProjectToScreen(float x, float y, float z, float& screenX, float& screenY, float& depth);
bool UnprojectFromScreen(float windowX, float windowY, float depth, float& x, float& y, float& z);
