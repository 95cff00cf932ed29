// The GL-free steps of drawing a sub-mesh: which two animation frames a draw
// shows with what weight, whether its bounding sphere lies outside the view,
// and filling the work vertices with the blended frames.
#pragma once

#include <cstdint>

#include "engine3d/matrix4.h"

class MeshObject;

// Position and normal = first x weight + second x (1 - weight); weight 0
// shows the second frame as it stands.
struct FramePick {
    int32_t first = 0;
    int32_t second = 0;
    float weight = 0.0f;
};

// Looping walks t from 0 to 1 through every frame from start to end (t
// outside 0..1 wraps to |fmod(t, 1)|, a NaN or infinite t counts as 0);
// frame numbers are worked in 64 bits; without looping t blends start (0)
// into end (1) and extrapolates beyond. Both frames are clamped to
// 0..frameCount - 1.
FramePick PickFrames(int32_t startFrame, int32_t endFrame, float t, bool loop, int32_t frameCount);

// True when the sphere (centre, radius) of an object under world lies at
// least its scaled radius outside one of the six planes.
bool SphereOutsideFrustum(const float planes[6][4], const Matrix4& world, const float centre[3], float radius);

// Fills the mesh's work vertices (as many as frame 0's render vertices) from
// the pick: with a weight, only position and normal are blended and the
// other fields stay as earlier draws left them; without, whole vertices are
// copied. Then the texture offset is added to every u and v.
void FillWorkVertices(MeshObject& mesh, const FramePick& pick, float offsetU, float offsetV);
