// Collision and picking geometry: the triangle, sphere, box, cone and ray
// tests behind the object queries and the picking commands.
#include "engine3d/collision_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

// 0.99 x 2 pi, the smallest angle sum that counts as inside.
constexpr float kInsideAngleSum = 6.2203536f;

}  // namespace

void LinePlaneHit(Vec3& hit, Vec3 n, Vec3 p0, Vec3 p1, float d) {
    // dir is normalised, so t is a distance along the line; a zero den means the line runs
    // parallel to the plane.
    const Vec3 dir = Normalised(p1 - p0);
    const float den = Dot(n, dir);
    if (den == 0.0f) {
        hit = p0;
        return;
    }
    const float t = -(Dot(n, p0) + d) / den;
    hit = p0 + dir * t;
}

bool PointInPolygon(Vec3 p, const Vec3* vertices, int32_t count) {
    float sum = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        const Vec3 a = vertices[i] - p;
        const Vec3 b = vertices[(i + 1) % count] - p;
        const float a2 = LengthSquared(a), b2 = LengthSquared(b);
        // A vertex closer than about 3e-4 to p gets length 0, so its two edges are skipped rather
        // than divided by near zero.
        const float la = a2 > 1e-7f ? std::sqrt(a2) : 0.0f;
        const float lb = b2 > 1e-7f ? std::sqrt(b2) : 0.0f;
        const float product = la * lb;
        // Written as !(product > 1e-8f) so that a NaN product is skipped as well.
        if (!(product > 1e-8f)) continue;
        // Rounding can push the cosine just past +-1, where acos gives NaN.
        const float cosine = std::clamp(Dot(a, b) / product, -1.0f, 1.0f);
        sum += static_cast<float>(std::acos(static_cast<double>(cosine)));
    }
    return sum >= kInsideAngleSum;
}

bool SegmentCrossesPolygon(const Vec3* vertices, Vec3 p0, Vec3 p1, int32_t count) {
    // The normal comes from the first three vertices, which must not be collinear.
    const Vec3 n = Normalised(Cross(vertices[1] - vertices[0], vertices[2] - vertices[0]));
    const float d = -Dot(n, vertices[0]);
    const float s0 = Dot(n, p0) + d, s1 = Dot(n, p1) + d;
    // A product of 0 or more means both ends are on one side, or an end lies on the plane. A
    // segment that only touches the plane never counts.
    if (s0 * s1 >= 0.0f) return false;
    Vec3 hit{};
    LinePlaneHit(hit, n, p0, p1, d);
    return PointInPolygon(hit, vertices, count);
}

int32_t ClassifySpherePlane(Vec3 centre, Vec3 n, Vec3 q, float radius, float& distance) {
    distance = Dot(n, centre) - Dot(n, q);
    // Example, radius 1: distance -0.5 gives 1; distance 3 gives 2; distance -3, wholly behind,
    // gives 0.
    if (std::fabs(distance) < radius) return 1;
    if (distance > radius) return 2;
    return 0;
}

Vec3 ClosestPointOnEdge(Vec3 a, Vec3 b, Vec3 p) {
    const Vec3 edge = b - a;
    const float length = Length(edge);
    if (length < 1e-8f) return a;
    const Vec3 u = edge * (1.0f / length);
    const float t = Dot(u, p - a);
    // t is p's projection along the edge, clamped to the ends. Example: a (0,0,0), b (2,0,0), p
    // (3,1,0) gives t 3, so the result is b.
    if (t <= 0.0f) return a;
    if (t >= length) return b;
    return a + u * t;
}

bool SphereTouchesPolygonEdges(Vec3 centre, const Vec3* vertices, int32_t count, float radius) {
    for (int32_t i = 0; i < count; ++i) {
        const Vec3 x = ClosestPointOnEdge(vertices[i], vertices[(i + 1) % count], centre);
        // The comparison is strict, so an edge exactly one radius away does not count.
        if (Length(centre - x) < radius) return true;
    }
    return false;
}

bool SphereHitsTriangle(const Vec3* triangle, Vec3 centre, int32_t count, float radius) {
    const Vec3 local[3] = {triangle[0], triangle[1], triangle[2]};
    const Vec3 n = Normalised(Cross(local[1] - local[0], local[2] - local[0]));
    float distance = 0.0f;
    // The sphere must cut the triangle's plane. After that, either the centre dropped onto the
    // plane lies inside the triangle, or some edge comes within the radius.
    if (ClassifySpherePlane(centre, n, local[0], radius, distance) != 1) return false;
    // distance is signed along n, so subtracting n times distance lands exactly on the plane.
    const Vec3 dropped = centre - n * distance;
    if (PointInPolygon(dropped, local, count)) return true;
    return SphereTouchesPolygonEdges(centre, local, count, radius);
}

bool BoxHitsTriangle(Vec3 c, Vec3 u, Vec3 v, Vec3 w, Vec3 t0, Vec3 t1, Vec3 t2) {
    const Vec3 e0 = t1 - t0, e1 = t2 - t1, e2 = t0 - t2;
    // The 13 candidate axes are the three box axes, the triangle normal, and each box axis crossed
    // with each triangle edge. A zero cross product from parallel directions projects everything
    // to 0, so it never separates.
    const Vec3 axes[13] = {u,           v,           w,           Cross(t1 - t0, t2 - t0),
                           Cross(u, e0), Cross(u, e1), Cross(u, e2), Cross(v, e0),
                           Cross(v, e1), Cross(v, e2), Cross(w, e0), Cross(w, e1),
                           Cross(w, e2)};
    for (const Vec3& l : axes) {
        // r is the box's half-extent along l. l is not normalised, but both sides are scaled by
        // its length, so the comparison still holds.
        const float r = std::fabs(Dot(u, l)) + std::fabs(Dot(v, l)) + std::fabs(Dot(w, l));
        const float centre = Dot(c, l);
        const float p0 = Dot(t0, l), p1 = Dot(t1, l), p2 = Dot(t2, l);
        // The comparisons are strict, so projections that only touch still overlap.
        if (std::max({p0, p1, p2}) < centre - r || std::min({p0, p1, p2}) > centre + r) return false;
    }
    return true;
}

float RayTriangleDistance(const Vec3* triangle, Vec3 p0, Vec3 p1) {
    const Vec3 v0 = triangle[0];
    const Vec3 e1 = triangle[1] - v0, e2 = triangle[2] - v0;
    const Vec3 n = Cross(e1, e2);
    if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) return 0.0f;
    const Vec3 dir = p1 - p0;
    const float den = Dot(n, dir);
    if (den == 0.0f) return 0.0f;
    // dir is p1 - p0 and is not normalised, so t is in lengths of the segment: 0.5 is midway and a
    // negative t lies behind p0.
    const float t = -Dot(n, p0 - v0) / den;
    const Vec3 w = p0 + dir * t - v0;
    // The barycentric weights are computed in double: s weights e1 and q weights e2. The hit is
    // inside when s and q are both at least 0 and s + q is at most 1.
    const double uu = Dot(e1, e1), vv = Dot(e2, e2), uv = Dot(e1, e2);
    const double wu = Dot(w, e1), wv = Dot(w, e2);
    const double d = uv * uv - uu * vv;
    const float s = static_cast<float>((uv * wv - vv * wu) / d);
    if (s < 0.0f || s > 1.0f) return 0.0f;
    const float q = static_cast<float>((uv * wu - uu * wv) / d);
    if (q < 0.0f || s + q > 1.0f) return 0.0f;
    // A hit exactly at p0 gives t 0, which reads the same as a miss.
    return t;
}

bool ConeHitsTriangle(Vec3 axis, Vec3 apex, float cosine, const Vec3* triangle) {
    const float c2 = cosine * cosine;
    const Vec3 d0 = triangle[0] - apex;
    const Vec3 e0 = triangle[1] - triangle[0], e1 = triangle[2] - triangle[0];
    const Vec3 d[3] = {d0, d0 + e0, d0 + e1};
    float a[3] = {};
    float q[3] = {};
    int mask = 0;
    for (int i = 0; i < 3; ++i) {
        a[i] = Dot(axis, d[i]);
        if (a[i] >= 0.0f) {
            // Squares avoid a square root. A vertex in front of the apex is inside the cone when
            // (axis.d)^2 >= cos^2 |d|^2.
            q[i] = a[i] * a[i] - c2 * LengthSquared(d[i]);
            if (q[i] >= 0.0f) return true;
            mask |= 1 << i;  // on the cone's side of the apex, outside it
        }
    }

    struct Edge {
        Vec3 e, d;
        int start, end;
    };
    // Each edge is stored as its direction, the offset of its start from the apex, and the indices
    // of its end vertices.
    const Edge edges[3] = {{e0, d[0], 0, 1}, {e1, d[0], 0, 2}, {e1 - e0, d[1], 1, 2}};
    for (const Edge& edge : edges) {
        const bool startBit = (mask >> edge.start) & 1, endBit = (mask >> edge.end) & 1;
        if (!startBit && !endBit) continue;
        const float as = a[edge.start], ae = a[edge.end];
        const float k = ae - as;
        // Along the edge, q(t) = qs + 2 c1 t + c2e t^2. Only when c2e is negative does q have a
        // peak inside the line that can rise above 0.
        const float c2e = k * k - c2 * LengthSquared(edge.e);
        if (!(c2e < 0.0f)) continue;
        const float c1 = k * as - c2 * Dot(edge.e, edge.d);
        const float qs = q[edge.start];
        if (startBit && endBit) {
            // The peak t = -c1/c2e lies in [0, 1] when 0 <= c1 <= -c2e, and its value is at least
            // 0 when c1^2 >= qs c2e (c2e being negative).
            if (0.0f <= c1 && c1 <= -c2e && c1 * c1 >= qs * c2e) return true;
        } else if (startBit) {
            // Another bound, c2e*as <= c1*k, keeps the axis term at the peak at 0 or more, so the
            // peak lies in front of the apex.
            if (0.0f <= c1 && c2e * as <= c1 * k && c1 * c1 >= qs * c2e) return true;
        } else {
            // The start vertex lies behind the apex, so its q was never computed; qPrime supplies
            // it here.
            const float qPrime = as * as - c2 * LengthSquared(edge.d);
            if (c1 <= -c2e && c2e * as <= c1 * k && c1 * c1 >= qPrime * c2e) return true;
        }
    }

    // With every vertex behind the apex, the face test is not reached.
    if (mask == 0) return false;
    const Vec3 n = Cross(e0, e1);
    const float nA = Dot(n, axis), nD = Dot(n, d0);
    const Vec3 u = axis * nD - d0 * nA;
    const Vec3 m = Cross(n, u);
    const float m0 = Dot(m, e0);
    const float m1 = Dot(m, e1);
    const float n2 = LengthSquared(n);
    // The sign of nA says which side of the triangle's plane the axis points to, and the
    // inequalities flip with it.
    if (nA >= 0.0f) return m0 <= 0.0f && m1 >= 0.0f && m1 - m0 <= nA * n2;
    return m0 >= 0.0f && m1 <= 0.0f && m1 - m0 >= nA * n2;
}

bool SphereHitsBox(Vec3 centre, float radiusSquared, float hx, float hy, float hz) {
    const float p[3] = {centre.x, centre.y, centre.z};
    const float h[3] = {hx, hy, hz};
    float dist2 = 0.0f;
    for (int i = 0; i < 3; ++i) {
        // Along each axis only the part of the centre outside the slab counts. Example: centre
        // (3,0,0) with half size 1 gives dist2 4, so a radius of 2 hits; a centre inside the box
        // gives 0.
        if (p[i] < -h[i]) dist2 += (p[i] + h[i]) * (p[i] + h[i]);
        else if (p[i] > h[i]) dist2 += (p[i] - h[i]) * (p[i] - h[i]);
    }
    return dist2 <= radiusSquared;
}
