// Frame pair choice, sphere culling and the blended work vertices of a draw.
#include "engine3d/frame_pick.h"

#include <cmath>

#include "engine3d/mesh.h"

namespace {

// Frames past either end are clamped; with 5 frames, -3 gives 0 and 7 gives 4.
int32_t ClampFrame(int64_t frame, int32_t frameCount) {
    if (frame < 0) return 0;
    if (frame >= frameCount) return frameCount - 1;
    return static_cast<int32_t>(frame);
}

float AxisLength(const Matrix4& w, int column) {
    const float* c = w.m + 4 * column;
    return std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
}

}  // namespace

FramePick PickFrames(int32_t startFrame, int32_t endFrame, float t, bool loop, int32_t frameCount) {
    FramePick pick;
    if (loop) {
        // fabs turns negative times into their mirror: 1.25 gives 0.25, and -0.25 also gives 0.25,
        // not 0.75. A t of exactly 1 is kept, so it lands on the end frame.
        if (t > 1.0f || t < 0.0f) t = std::fabs(std::fmod(t, 1.0f));
        if (std::isnan(t)) t = 0.0f;  // a NaN or infinite time shows the start
        // The span and the frame number in 64 bits: frames far apart must not
        // overflow, and |pos| stays below 2^33, so truncating it is defined.
        const int64_t span = int64_t{endFrame} - int64_t{startFrame};
        const float pos = static_cast<float>(startFrame) + static_cast<float>(span) * t;
        const int64_t i = static_cast<int64_t>(pos);
        const float fraction = pos - static_cast<float>(i);
        if (endFrame > startFrame) {
            // Example: start 2, end 6, t 0.3 gives span 4, pos 3.2, i 3, fraction 0.2, so the pick
            // is {3, 4, 0.8}, that is 0.8 of frame 3 and 0.2 of frame 4.
            pick = {ClampFrame(i, frameCount), ClampFrame(i + 1, frameCount), 1.0f - fraction};
        } else if (endFrame < startFrame) {
            // Running backwards, start 6, end 2, t 0.3 gives pos 4.8, i 4, fraction 0.8, so the
            // pick is {5, 4, 0.8}: 0.8 of frame 5 and 0.2 of frame 4.
            pick = {ClampFrame(i + 1, frameCount), ClampFrame(i, frameCount), fraction};
        } else {
            pick = {ClampFrame(startFrame, frameCount), ClampFrame(startFrame, frameCount), 0.0f};
        }
    } else {
        // Here first is the end frame, so weight t gives t of end plus 1 - t of start; t 0.25
        // shows a quarter of the way from start to end.
        pick = {ClampFrame(endFrame, frameCount), ClampFrame(startFrame, frameCount), t};
    }
    return pick;
}

bool SphereOutsideFrustum(const float planes[6][4], const Matrix4& world, const float centre[3], float radius) {
    const Vec4 c = TransformVector(world, {centre[0], centre[1], centre[2], 1.0f});
    // Under a non-uniform scale the smallest axis stretch is used for the radius.
    float scale = std::fmin(AxisLength(world, 0), std::fmin(AxisLength(world, 1), AxisLength(world, 2)));
    const Matrix4 identity = IdentityMatrix();
    bool upperIdentity = true;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row) upperIdentity &= world.m[4 * column + row] == identity.m[4 * column + row];
    if (upperIdentity) scale = 1.0f;
    const float r = radius * scale;
    for (int p = 0; p < 6; ++p) {
        // The test uses the centre's signed distance to each plane. For the plane (0,0,1,-10), a
        // centre at z 3 with r 5 gives -7 <= -5, so it lies outside.
        if (planes[p][0] * c.x + planes[p][1] * c.y + planes[p][2] * c.z + planes[p][3] <= -r) return true;
    }
    return false;
}

void FillWorkVertices(MeshObject& mesh, const FramePick& pick, float offsetU, float offsetV) {
    const GrowArray<MeshVertex>& first = mesh.frames[pick.first].renderVertices;
    const GrowArray<MeshVertex>& second = mesh.frames[pick.second].renderVertices;
    // Frames of one mesh hold equally many vertices; the bound only guards.
    int32_t count = mesh.workVertices.Count();
    if (first.Count() < count) count = first.Count();
    if (second.Count() < count) count = second.Count();
    const float w = pick.weight;
    for (int32_t i = 0; i < count; ++i) {
        MeshVertex& out = mesh.workVertices[i];
        const MeshVertex& b = second[i];
        if (w != 0.0f) {
            const MeshVertex& a = first[i];
            for (int k = 0; k < 3; ++k) {
                out.position[k] = a.position[k] * w + b.position[k] * (1.0f - w);
                out.normal[k] = a.normal[k] * w + b.normal[k] * (1.0f - w);
            }
        } else {
            // Weight 0 copies the second frame's whole vertex, u and v included, before the offset
            // is added.
            out = b;
        }
        out.u += offsetU;
        out.v += offsetV;
    }
}
