// The debug shapes of the 3D scene: their geometry comes from debug_shapes,
// the drawing (and the state it pauses and restores) from the draw backend.
#include "engine3d/debug_shapes.h"
#include "engine3d/draw_backend.h"
#include "engine3d/rainbows3d.h"

namespace {

// This turns the caller's three-float arrays into Vec3 for the geometry and the backend.
Vec3 ToVec(const float p[3]) { return {p[0], p[1], p[2]}; }

}  // namespace

void Rainbows3D::DrawAxes(float x, float y, float z) {
    // Every debug draw passes whether lightMask is nonzero, so the backend can pause lighting and
    // restore it afterwards.
    GetDrawBackend().DrawAxes(cameraMatrix, {x, y, z}, lightMask != 0);
}

void Rainbows3D::DrawDebugPoint(const float point[3], int32_t colour, float size) {
    GetDrawBackend().DrawPoint(ToVec(point), static_cast<uint32_t>(colour), size, lightMask != 0);
}

void Rainbows3D::DrawDebugLine(const float from[3], const float to[3], int32_t colour, float width) {
    GetDrawBackend().DrawLine(ToVec(from), ToVec(to), static_cast<uint32_t>(colour), width, lightMask != 0);
}

void Rainbows3D::DrawDebugSphere(const float centre[3], float radius, int32_t colour, int16_t width) {
    // Every face split once: 80 outline triangles.
    constexpr int32_t kCorners = kIcosahedronFaces * 4 * 3;
    Vec3 corners[kCorners];
    int32_t count = 0;
    for (const int32_t* face : kIcosahedronFaceCorners) {
        // The table vertices lie on the unit sphere; the subdivision scales them by radius around
        // centre.
        DrawSubdividedSphere(ToVec(centre), radius, kIcosahedronVertices[face[0]], kIcosahedronVertices[face[1]],
                             kIcosahedronVertices[face[2]], 1, corners, kCorners, count);
    }
    // count holds corners, three per outline triangle.
    GetDrawBackend().DrawSphereOutline(corners, count / 3, static_cast<uint32_t>(colour), width, lightMask != 0);
}

void Rainbows3D::DrawDebugBox(const float centre[3], const float a[3], const float b[3], const float c[3],
                              int32_t colour, int16_t width) {
    Vec3 ends[24];
    // The 24 ends pair up into the box's 12 edges.
    BoxEdgeEnds(ToVec(centre), ToVec(a), ToVec(b), ToVec(c), ends);
    GetDrawBackend().DrawBoxOutline(ends, static_cast<uint32_t>(colour), width, lightMask != 0);
}
