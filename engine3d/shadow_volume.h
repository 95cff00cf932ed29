// Stencil shadow volumes, GL-free part: which triangles share an edge (made
// once per sub-mesh from frame 0), which face the light and which edges are on
// the silhouette, and the volume's quads and caps as homogeneous points.
#pragma once

#include <cstdint>

#include "engine3d/matrix4.h"
#include "engine3d/vec3.h"
#include "runtime/grow_array.h"

class MeshObjectX;
struct MeshVertex;

// Render vertices closer than this on every axis to a packed vertex of
// frame 0 are welded to it when edges are paired.
constexpr float kWeldDistance = 0.00001f;

// Fills edgeNeighbours from frame 0's triangles; nothing when it is already
// filled or the sub-mesh has no frames. An edge met by several triangles ends
// up paired with the last one in scan order.
void BuildTriangleAdjacency(MeshObjectX& mesh);

// True when the triangle p0 p1 p2 faces the point light at (strictly) its
// front side: ((p0 - p1) x (p2 - p1)) . (light - p1) > 0.
bool TriangleFacesLight(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 light);

// Fills lightFacing for the triangles of vertices (one frame's render
// vertices, as many as frame 0's) and marks the silhouette edges: edges of a
// facing triangle whose neighbour is missing or turned away.
void ComputeLightFacing(MeshObjectX& mesh, const MeshVertex* vertices, Vec3 light);

// The volume as drawn: each silhouette edge a to b of a facing triangle gives
// the quad b, a, a - L, b - L with the last two at infinity (w = 0); with caps,
// every triangle in place when it faces the light, else pushed to infinity.
struct ShadowVolumeGeometry {
    GrowArray<Vec4> quads{128, 512};
    GrowArray<Vec4> capTriangles{128, 512};
};

// Rewrites geometry from the facing and silhouette of the last
// ComputeLightFacing; storage is kept from call to call.
void BuildShadowVolumeGeometry(const MeshObjectX& mesh, const MeshVertex* vertices, Vec3 light, bool caps,
                               ShadowVolumeGeometry& geometry);
