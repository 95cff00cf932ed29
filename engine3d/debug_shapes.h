// The geometry of the debug shapes: the axes with arrow heads, the sphere
// outline (an icosahedron whose faces are split once) and the box edges.
// GL-free; the draw backend draws what these give.
#pragma once

#include <cstdint>

#include "engine3d/vec3.h"

constexpr int kIcosahedronFaces = 20;
constexpr int kAxisStripPoints = 8;

extern const Vec3 kIcosahedronVertices[12];
extern const int32_t kIcosahedronFaceCorners[kIcosahedronFaces][3];
// One line strip per axis (x, y, z), of length 1 with two crossed arrow heads.
extern const Vec3 kAxisStrips[3][kAxisStripPoints];

// Appends the outline triangles of one face split depth times (4^depth
// triangles, three corners each) to corners from index count on; triangles
// beyond capacity corners are dropped.
void DrawSubdividedSphere(Vec3 centre, float radius, Vec3 a, Vec3 b, Vec3 c, int32_t depth, Vec3* corners,
                          int32_t capacity, int32_t& count);

// The 12 edges of the box with corners centre +- a +- b +- c, as 24 segment
// ends starting at centre - a - b - c.
void BoxEdgeEnds(Vec3 centre, Vec3 a, Vec3 b, Vec3 c, Vec3 ends[24]);
