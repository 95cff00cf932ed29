// Box, sphere, ray and cone queries over one frame's render triangles.
#include "engine3d/frame_queries.h"

#include <cmath>
#include <cstring>

#include "engine3d/collision_geometry.h"
#include "engine3d/object_space.h"

namespace {

// Pi over 180 as a float.
constexpr float kDegreesToRadians = 0.017453292f;

// A frame failing this test answers every query as no hit, false or 0.
bool TooFewVertices(const FrameGeometry& frame) { return frame.positions == nullptr || frame.vertexCount < 3; }

// Triangle k of the frame, copied out.
void TriangleAt(const FrameGeometry& frame, int32_t k, Vec3 out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = frame.Position(3 * k + i);
}

// Whole triangles only: a count that is no multiple of 3 never reads past
// the frame's last vertex.
int32_t TriangleCount(const FrameGeometry& frame) { return frame.vertexCount / 3; }

// Whether the cone can reach the bounding sphere: the sphere's centre lies in
// the cone widened by the sphere's radius. Never turns away a frame whose
// triangles the cone reaches.
bool ConeReachesSphere(Vec3 apex, Vec3 axis, float tangent, float cosine, Vec3 centre, float radius) {
    const Vec3 toCentre = centre - apex;
    const float depth = Dot(axis, toCentre);
    // A sphere wholly behind the apex is turned away. Otherwise its squared distance from the axis
    // is compared with the cone's radius at that depth (depth held at 0 or more) plus radius /
    // cosine. Example: tangent 1, cosine 0.707, depth 10, 12 off the axis, radius 1 gives reach
    // 11.41; 144 > 130.3, so the sphere is turned away.
    if (depth <= -radius) return false;
    const float axisDistanceSquared = LengthSquared(toCentre) - depth * depth;
    const float reach = (depth > 0 ? depth : 0) * tangent + radius / cosine;
    return axisDistanceSquared <= reach * reach;
}

}  // namespace

Vec3 FrameGeometry::Position(int32_t i) const {
    float xyz[3];
    // Copying the bytes out reads the floats at any stride without alignment or aliasing trouble.
    // The size_t product keeps large indices from overflowing int.
    std::memcpy(xyz, static_cast<const char*>(positions) + static_cast<size_t>(i) * strideBytes, sizeof xyz);
    return {xyz[0], xyz[1], xyz[2]};
}

bool FrameHitsBox(const FrameGeometry& frame, const Matrix4& world, Vec3 centre, Vec3 a1, Vec3 a2, Vec3 a3) {
    if (TooFewVertices(frame)) return false;
    const ObjectSpace space(world);
    const Vec3 local = space.Point(centre);
    // The reach adds the frame's radius to the length of the summed half axes. Unit half axes with
    // radius 2 give 2 + 1.732 = 3.73, so a box centre 4 from the frame centre is turned away.
    const float reach = frame.radius + Length(a1 + a2 + a3);
    if (reach * reach < LengthSquared(local - frame.centre)) return false;
    const Vec3 u = space.Vector(a1), v = space.Vector(a2), w = space.Vector(a3);
    Vec3 triangle[3];
    for (int32_t k = 0, n = TriangleCount(frame); k < n; ++k) {
        TriangleAt(frame, k, triangle);
        if (BoxHitsTriangle(local, u, v, w, triangle[0], triangle[1], triangle[2])) return true;
    }
    return false;
}

bool FrameHitsSphere(const FrameGeometry& frame, const Matrix4& world, float radius, Vec3 centre) {
    if (TooFewVertices(frame)) return false;
    const Vec3 local = ObjectSpace(world).Point(centre);
    const float reach = radius + frame.radius;
    if (reach * reach < LengthSquared(local - frame.centre)) return false;
    // If the frame's first vertex lies inside the query sphere, the hit is reported before any
    // triangle is tested.
    if (radius * radius >= LengthSquared(local - frame.Position(0))) return true;
    Vec3 triangle[3];
    for (int32_t k = 0, n = TriangleCount(frame); k < n; ++k) {
        TriangleAt(frame, k, triangle);
        if (SphereHitsTriangle(triangle, local, 3, radius)) return true;
    }
    return false;
}

float FrameRayDistance(const FrameGeometry& frame, const Matrix4& world, Vec3 start, Vec3 direction) {
    if (TooFewVertices(frame)) return 0.0f;
    const ObjectSpace space(world);
    const Vec3 localStart = space.Point(start);
    // The end point lies one unit along the direction, so RayTriangleDistance measures t from the
    // start along that unit step.
    const Vec3 localEnd = space.Point(start + Normalised(direction));
    float ahead = 0.0f, behind = 0.0f;
    Vec3 triangle[3];
    for (int32_t k = 0, n = TriangleCount(frame); k < n; ++k) {
        TriangleAt(frame, k, triangle);
        const float t = RayTriangleDistance(triangle, localStart, localEnd);
        if (t > 0 && (ahead == 0 || t < ahead)) ahead = t;
        // A t of exactly 0 counts as no hit. Hits at 5, 2, -1 and -3 give 2; with only -1 and -3
        // the result is -1.
        if (t < 0 && (behind == 0 || t > behind)) behind = t;
    }
    return ahead != 0 ? ahead : behind;
}

float FrameHitsCone(const FrameGeometry& frame, const Matrix4& world, Vec3 apex, Vec3 direction, float halfAngle) {
    if (TooFewVertices(frame)) return 0.0f;
    const float radians = halfAngle * kDegreesToRadians;
    // Tangent and cosine are taken in double and narrowed back to float.
    const float tangent = static_cast<float>(std::tan(static_cast<double>(radians)));
    const float cosine = static_cast<float>(std::cos(static_cast<double>(radians)));
    const ObjectSpace space(world);
    const Vec3 localApex = space.Point(apex);
    // The axis is the image of the unit direction, taken as a difference of mapped points so the
    // translation cancels.
    const Vec3 axis = space.Point(apex + Normalised(direction)) - localApex;
    if (!ConeReachesSphere(localApex, axis, tangent, cosine, frame.centre, frame.radius)) return 0.0f;
    Vec3 triangle[3];
    for (int32_t k = 0, n = TriangleCount(frame); k < n; ++k) {
        TriangleAt(frame, k, triangle);
        if (ConeHitsTriangle(axis, localApex, cosine, triangle)) return 1.0f;
    }
    return 0.0f;
}

// This joins ray results across frames by FrameRayDistance's own rule. Kept 3 with next 2 gives 2,
// kept 3 with next -1 gives 3, kept -2 with next -1 gives -1, and kept 0 with next -4 gives -4.
float NearerRayDistance(float kept, float next) {
    if (next > 0) return kept <= 0 || next < kept ? next : kept;
    if (next < 0 && kept <= 0) return kept == 0 || next > kept ? next : kept;
    return kept;
}
