// Triangle adjacency, light facing, silhouette edges and the shadow volume's
// points (the depth-pass stencil volumes of the shadow light).
#include "engine3d/shadow_volume.h"

#include <cmath>
#include <vector>

#include "engine3d/gpu_hooks.h"
#include "engine3d/mesh.h"

ShadowPassHooks shadowPassHooks;

namespace {

Vec3 PositionOf(const MeshVertex& vertex) { return {vertex.position[0], vertex.position[1], vertex.position[2]}; }

// The first packed vertex of the frame within the weld distance, -1 for none.
int32_t WeldId(const MeshFrame& frame, const MeshVertex& vertex) {
    for (int32_t j = 0; j < frame.packedVertices.Count(); ++j) {
        const PackedMeshVertex& packed = frame.packedVertices[j];
        const uint8_t bytes[3] = {packed.x, packed.y, packed.z};
        bool near = true;
        for (int a = 0; a < 3 && near; ++a) {
            const float decoded = (static_cast<float>(bytes[a]) - frame.offset[a]) * frame.scale[a];
            near = std::fabs(decoded - vertex.position[a]) < kWeldDistance;
        }
        if (near) return j;
    }
    return -1;
}

void Append(GrowArray<Vec4>& points, Vec3 p, float w) { points.Append({p.x, p.y, p.z, w}); }

}  // namespace

void BuildTriangleAdjacency(MeshObjectX& mesh) {
    if (mesh.edgeNeighbours.Count() != 0 || mesh.frames.Count() == 0) return;
    const MeshFrame& frame = mesh.frames[0];
    const int32_t n = frame.renderVertices.Count() / 3;
    mesh.edgeNeighbours.SetCount(3 * n);
    for (int32_t k = 0; k < 3 * n; ++k) mesh.edgeNeighbours[k] = EdgeNeighbour{};

    std::vector<int32_t> id(static_cast<size_t>(3 * n));
    for (int32_t i = 0; i < 3 * n; ++i) id[i] = WeldId(frame, frame.renderVertices[i]);

    for (int32_t a = 0; a + 1 < n; ++a) {
        for (int32_t e = 0; e < 3; ++e) {
            if (mesh.edgeNeighbours[3 * a + e].neighbour != -1) continue;
            const int32_t a0 = id[3 * a + e], a1 = id[3 * a + (e + 1) % 3];
            for (int32_t b = a + 1; b < n; ++b) {
                for (int32_t f = 0; f < 3; ++f) {
                    const int32_t b0 = id[3 * b + f], b1 = id[3 * b + (f + 1) % 3];
                    if ((a0 == b0 && a1 == b1) || (a0 == b1 && a1 == b0)) {
                        mesh.edgeNeighbours[3 * a + e].neighbour = b;
                        mesh.edgeNeighbours[3 * b + f].neighbour = a;
                    }
                }
            }
        }
    }
}

bool TriangleFacesLight(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 light) {
    const Vec3 normal = Cross(p0 - p1, p2 - p1);
    return Dot(normal, light - p1) > 0.0f;
}

void ComputeLightFacing(MeshObjectX& mesh, const MeshVertex* vertices, Vec3 light) {
    const int32_t n = mesh.edgeNeighbours.Count() / 3;
    mesh.lightFacing.SetCount(n);
    for (int32_t t = 0; t < n; ++t) {
        const bool facing = TriangleFacesLight(PositionOf(vertices[3 * t]), PositionOf(vertices[3 * t + 1]),
                                               PositionOf(vertices[3 * t + 2]), light);
        mesh.lightFacing[t] = facing ? 1 : 0;
    }
    for (int32_t k = 0; k < 3 * n; ++k) {
        EdgeNeighbour& edge = mesh.edgeNeighbours[k];
        const bool facing = mesh.lightFacing[k / 3] != 0;
        edge.silhouette = facing && (edge.neighbour == -1 || mesh.lightFacing[edge.neighbour] == 0) ? 1 : 0;
    }
}

void BuildShadowVolumeGeometry(const MeshObjectX& mesh, const MeshVertex* vertices, Vec3 light, bool caps,
                               ShadowVolumeGeometry& geometry) {
    EmptyKeepingStorage(geometry.quads);
    EmptyKeepingStorage(geometry.capTriangles);
    const int32_t n = mesh.lightFacing.Count();
    for (int32_t t = 0; t < n; ++t) {
        if (mesh.lightFacing[t] == 0) continue;
        for (int32_t e = 0; e < 3; ++e) {
            if (mesh.edgeNeighbours[3 * t + e].silhouette == 0) continue;
            const Vec3 a = PositionOf(vertices[3 * t + e]);
            const Vec3 b = PositionOf(vertices[3 * t + (e + 1) % 3]);
            Append(geometry.quads, b, 1.0f);
            Append(geometry.quads, a, 1.0f);
            Append(geometry.quads, a - light, 0.0f);
            Append(geometry.quads, b - light, 0.0f);
        }
    }
    if (!caps) return;
    for (int32_t t = 0; t < n; ++t) {
        const bool facing = mesh.lightFacing[t] != 0;
        for (int32_t k = 0; k < 3; ++k) {
            const Vec3 p = PositionOf(vertices[3 * t + k]);
            if (facing) {
                Append(geometry.capTriangles, p, 1.0f);
            } else {
                Append(geometry.capTriangles, p - light, 0.0f);
            }
        }
    }
}
