// Collision queries against the render triangles of one animation frame,
// placed in the world by an entity matrix: shapes given in world coordinates
// are mapped into the frame's own space once, the frame's bounding sphere
// turns away what cannot hit, then the triangles are tested in order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine3d/matrix4.h"
#include "engine3d/vec3.h"

// A frame as the queries read it: vertexCount positions, each three floats
// at positions + i * strideBytes (vertices 3k..3k+2 form triangle k), and
// the frame's bounding sphere.
struct FrameGeometry {
    const void* positions = nullptr;
    size_t strideBytes = 0;
    int32_t vertexCount = 0;
    float radius = 0;
    Vec3 centre = {0, 0, 0};

    Vec3 Position(int32_t i) const;
};

// An oriented box (centre, half axes a1..a3) against the frame.
bool FrameHitsBox(const FrameGeometry& frame, const Matrix4& world, Vec3 centre, Vec3 a1, Vec3 a2, Vec3 a3);
bool FrameHitsSphere(const FrameGeometry& frame, const Matrix4& world, float radius, Vec3 centre);
// Distance along the ray (direction normalised) to the nearest hit ahead of
// the start, else to the hit behind it nearest the start; 0 for none.
float FrameRayDistance(const FrameGeometry& frame, const Matrix4& world, Vec3 start, Vec3 direction);
// A cone from apex along direction with the half angle in degrees: 1 or 0.
float FrameHitsCone(const FrameGeometry& frame, const Matrix4& world, Vec3 apex, Vec3 direction, float halfAngle);

// Keeps the better of two ray distances: any positive one over negatives,
// the smaller positive, the negative nearer 0; 0 counts as no hit.
float NearerRayDistance(float kept, float next);
