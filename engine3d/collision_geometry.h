// Collision and picking geometry on single-precision points: planes,
// polygons, triangles, spheres, boxes, cones and rays. Plain functions of
// their arguments; nothing is kept between calls.
#pragma once

#include <cstdint>

#include "engine3d/vec3.h"

// Where the line through p0, p1 meets the plane n.X + d = 0 (n of any
// length); p0 when the line runs parallel to the plane.
void LinePlaneHit(Vec3& hit, Vec3 n, Vec3 p0, Vec3 p1, float d);
// Angle-sum test: the angles p sees between consecutive vertices add up to
// at least 0.99 x 2 pi. A point off the polygon's plane tends to count as out.
bool PointInPolygon(Vec3 p, const Vec3* vertices, int32_t count);
// The segment's ends lie strictly on both sides of the polygon's plane and
// it meets the plane inside the polygon.
bool SegmentCrossesPolygon(const Vec3* vertices, Vec3 p0, Vec3 p1, int32_t count);
// 1 the sphere cuts the plane, 2 it lies wholly on the normal's side, 0
// otherwise; distance = n.centre - n.q.
int32_t ClassifySpherePlane(Vec3 centre, Vec3 n, Vec3 q, float radius, float& distance);
Vec3 ClosestPointOnEdge(Vec3 a, Vec3 b, Vec3 p);
bool SphereTouchesPolygonEdges(Vec3 centre, const Vec3* vertices, int32_t count, float radius);
bool SphereHitsTriangle(const Vec3* triangle, Vec3 centre, int32_t count, float radius);
// Separating-axis test of an oriented box (centre, half axes u, v, w)
// against a triangle; touching counts as overlap.
bool BoxHitsTriangle(Vec3 c, Vec3 u, Vec3 v, Vec3 w, Vec3 t0, Vec3 t1, Vec3 t2);
// Signed distance along p0 -> p1, in lengths of p1 - p0, to the triangle;
// 0 means no hit.
float RayTriangleDistance(const Vec3* triangle, Vec3 p0, Vec3 p1);
// A one-sided cone (unit axis, apex, cosine of the half angle) against a
// triangle: vertices first, then edges, then the face.
bool ConeHitsTriangle(Vec3 axis, Vec3 apex, float cosine, const Vec3* triangle);
// A sphere (squared radius) against the axis-aligned box of half sizes
// hx, hy, hz around the origin.
bool SphereHitsBox(Vec3 centre, float radiusSquared, float hx, float hy, float hz);
