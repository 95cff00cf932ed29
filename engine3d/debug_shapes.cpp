// Debug shape geometry: icosahedron tables, face subdivision and box edges.
#include "engine3d/debug_shapes.h"

namespace {

constexpr float kX = 0.525731f;
constexpr float kZ = 0.850651f;

}  // namespace

// kX^2 + kZ^2 is 1 to six places, so every vertex lies on the unit sphere.
const Vec3 kIcosahedronVertices[12] = {
    {-kX, 0, kZ}, {kX, 0, kZ},  {-kX, 0, -kZ}, {kX, 0, -kZ}, {0, kZ, kX},  {0, kZ, -kX},
    {0, -kZ, kX}, {0, -kZ, -kX}, {kZ, kX, 0},  {-kZ, kX, 0}, {kZ, -kX, 0}, {-kZ, -kX, 0},
};

// Each row holds three indices into kIcosahedronVertices.
const int32_t kIcosahedronFaceCorners[kIcosahedronFaces][3] = {
    {0, 4, 1}, {0, 9, 4}, {9, 5, 4},  {4, 5, 8},  {4, 8, 1},  {8, 10, 1}, {8, 3, 10}, {5, 3, 8},  {5, 2, 3},  {2, 7, 3},
    {7, 10, 3}, {7, 6, 10}, {7, 11, 6}, {11, 0, 6}, {0, 1, 6}, {6, 1, 10}, {9, 0, 11}, {9, 11, 2}, {9, 2, 5}, {7, 2, 11},
};

// Each strip runs from the origin to the tip, out to one wing and across to the other, back to the
// tip, then the same wings in the perpendicular plane, ending at the tip.
const Vec3 kAxisStrips[3][kAxisStripPoints] = {
    {{0, 0, 0}, {1, 0, 0}, {0.75f, 0.25f, 0}, {0.75f, -0.25f, 0}, {1, 0, 0}, {0.75f, 0, 0.25f}, {0.75f, 0, -0.25f},
     {1, 0, 0}},
    {{0, 0, 0}, {0, 1, 0}, {0, 0.75f, 0.25f}, {0, 0.75f, -0.25f}, {0, 1, 0}, {0.25f, 0.75f, 0}, {-0.25f, 0.75f, 0},
     {0, 1, 0}},
    {{0, 0, 0}, {0, 0, 1}, {0.25f, 0, 0.75f}, {-0.25f, 0, 0.75f}, {0, 0, 1}, {0, 0.25f, 0.75f}, {0, -0.25f, 0.75f},
     {0, 0, 1}},
};

void DrawSubdividedSphere(Vec3 centre, float radius, Vec3 a, Vec3 b, Vec3 c, int32_t depth, Vec3* corners,
                          int32_t capacity, int32_t& count) {
    if (depth != 0) {
        // Each edge midpoint is normalised back onto the unit sphere, so the split triangles stay
        // on the sphere of radius radius.
        const Vec3 ab = Normalised(a + b);
        const Vec3 bc = Normalised(b + c);
        const Vec3 ca = Normalised(c + a);
        DrawSubdividedSphere(centre, radius, a, ab, ca, depth - 1, corners, capacity, count);
        DrawSubdividedSphere(centre, radius, b, bc, ab, depth - 1, corners, capacity, count);
        DrawSubdividedSphere(centre, radius, c, ca, bc, depth - 1, corners, capacity, count);
        // This fourth call draws the middle triangle, made of the three midpoints.
        DrawSubdividedSphere(centre, radius, ab, bc, ca, depth - 1, corners, capacity, count);
        return;
    }
    // A full buffer drops the whole triangle, never just part of it, so count stays a multiple of
    // 3.
    if (count + 3 > capacity) return;
    corners[count++] = centre + a * radius;
    corners[count++] = centre + b * radius;
    corners[count++] = centre + c * radius;
}

void BoxEdgeEnds(Vec3 centre, Vec3 a, Vec3 b, Vec3 c, Vec3 ends[24]) {
    // Corner k takes +a when bit 0 is set, +b for bit 1, +c for bit 2; an edge
    // joins two corners that differ in one bit.
    Vec3 corner[8];
    for (int k = 0; k < 8; ++k) {
        // Example: k = 5 has bits 0 and 2 set, giving centre + a - b + c.
        corner[k] = centre + a * ((k & 1) ? 1.0f : -1.0f) + b * ((k & 2) ? 1.0f : -1.0f) +
                    c * ((k & 4) ? 1.0f : -1.0f);
    }
    int n = 0;
    for (int k = 0; k < 8; ++k) {
        // Only corners with the bit clear start an edge, so each of the 12 edges appears once. k =
        // 0 goes first, so the ends start at centre - a - b - c.
        for (int bit = 1; bit < 8; bit <<= 1) {
            if (k & bit) continue;
            ends[n++] = corner[k];
            ends[n++] = corner[k | bit];
        }
    }
}
