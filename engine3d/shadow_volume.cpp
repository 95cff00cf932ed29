// Triangle adjacency, light facing, silhouette edges and the shadow volume's
// points (the depth-pass stencil volumes of the shadow light).
#include "engine3d/shadow_volume.h"

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine3d/gpu_hooks.h"
#include "engine3d/mesh.h"

ShadowPassHooks shadowPassHooks;

namespace {

Vec3 PositionOf(const MeshVertex& vertex) { return {vertex.position[0], vertex.position[1], vertex.position[2]}; }

// Finds, for a position, the first packed vertex of a frame within the weld
// distance on every axis (-1 for none), without comparing it with every
// packed vertex. Decoding is monotonic in each byte, so the bytes that decode
// near a coordinate form one range per axis; the packed vertices are hashed by
// their three bytes (first run position kept), and the ranges' few byte
// triples are looked up. Ranges too wide to walk (an axis scaled below the
// weld distance) fall back to the byte triples in run order.
class WeldIndex {
public:
    explicit WeldIndex(const MeshFrame& frame) : frame_(frame) {
        const int32_t count = frame.packedVertices.Count();
        firstByBytes_.reserve(static_cast<size_t>(count));
        for (int32_t j = 0; j < count; ++j) {
            const PackedMeshVertex& p = frame.packedVertices[j];
            if (firstByBytes_.emplace(Key(p.x, p.y, p.z), j).second) triplesInOrder_.push_back(j);
        }
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 256; ++b) decoded_[a][b] = (static_cast<float>(b) - frame.offset[a]) * frame.scale[a];
        }
    }

    int32_t Find(const float position[3]) {
        int lo[3], hi[3];
        int64_t triples = 1;
        for (int a = 0; a < 3; ++a) {
            if (!NearBytes(a, position[a], &lo[a], &hi[a])) return -1;
            triples *= hi[a] - lo[a] + 1;
        }
        int32_t best = -1;
        if (triples <= kWalkLimit) {
            for (int x = lo[0]; x <= hi[0]; ++x)
                for (int y = lo[1]; y <= hi[1]; ++y)
                    for (int z = lo[2]; z <= hi[2]; ++z) {
                        const auto found = firstByBytes_.find(Key(x, y, z));
                        if (found != firstByBytes_.end() && (best < 0 || found->second < best)) best = found->second;
                    }
            return best;
        }
        // Positions with the same ranges share the answer, so each box is
        // scanned once.
        uint64_t box = 0;
        for (int a = 0; a < 3; ++a) box = box << 16 | static_cast<uint64_t>(lo[a]) << 8 | static_cast<uint64_t>(hi[a]);
        const auto known = scannedBoxes_.find(box);
        if (known != scannedBoxes_.end()) return known->second;
        for (int32_t j : triplesInOrder_) {
            const PackedMeshVertex& p = frame_.packedVertices[j];
            if (p.x >= lo[0] && p.x <= hi[0] && p.y >= lo[1] && p.y <= hi[1] && p.z >= lo[2] && p.z <= hi[2]) {
                best = j;
                break;
            }
        }
        scannedBoxes_.emplace(box, best);
        return best;
    }

private:
    static constexpr int64_t kWalkLimit = 4096;

    static uint32_t Key(int x, int y, int z) {
        return static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y) << 8 | static_cast<uint32_t>(z);
    }

    bool Near(int axis, int byte, float coordinate) const {
        return std::fabs(decoded_[axis][byte] - coordinate) < kWeldDistance;
    }

    // The range of bytes whose decoded value lies within the weld distance of
    // the coordinate; false when no byte does. Render positions decode from
    // the same bytes, so an axis meets few distinct coordinates: each range
    // is worked out once.
    bool NearBytes(int axis, float coordinate, int* lo, int* hi) {
        uint32_t bits = 0;
        std::memcpy(&bits, &coordinate, sizeof bits);
        auto known = ranges_[axis].find(bits);
        if (known == ranges_[axis].end()) {
            int first = -1, last = -1;
            for (int b = 0; b < 256; ++b) {
                if (!(std::fabs(decoded_[axis][b] - coordinate) < kWeldDistance)) continue;
                if (first < 0) first = b;
                last = b;
            }
            known = ranges_[axis].emplace(bits, std::make_pair(first, last)).first;
        }
        *lo = known->second.first;
        *hi = known->second.second;
        return *lo >= 0;
    }

    const MeshFrame& frame_;
    std::unordered_map<uint32_t, int32_t> firstByBytes_;
    std::vector<int32_t> triplesInOrder_;  // first run position of each byte triple, in run order
    float decoded_[3][256];
    std::unordered_map<uint32_t, std::pair<int, int>> ranges_[3];  // coordinate bits to byte range
    std::unordered_map<uint64_t, int32_t> scannedBoxes_;            // byte ranges to the first vertex in them
};

// An edge's key: its two welded ends in either order.
uint64_t EdgeKey(int32_t a, int32_t b) {
    const uint32_t low = static_cast<uint32_t>((a < b ? a : b) + 1);
    const uint32_t high = static_cast<uint32_t>((a < b ? b : a) + 1);
    return static_cast<uint64_t>(low) << 32 | high;
}

// The first and the last triangle, in scan order, that have an edge.
struct EdgeSpan {
    int32_t first;
    int32_t last;
};

void Append(GrowArray<Vec4>& points, Vec3 p, float w) { points.Append({p.x, p.y, p.z, w}); }

}  // namespace

void BuildTriangleAdjacency(MeshObjectX& mesh) {
    if (mesh.edgeNeighbours.Count() != 0 || mesh.frames.Count() == 0) return;
    const MeshFrame& frame = mesh.frames[0];
    const int32_t n = frame.renderVertices.Count() / 3;
    mesh.edgeNeighbours.SetCount(3 * n);
    for (int32_t k = 0; k < 3 * n; ++k) mesh.edgeNeighbours[k] = EdgeNeighbour{};

    std::vector<int32_t> id(static_cast<size_t>(3 * n));
    WeldIndex weld(frame);
    for (int32_t i = 0; i < 3 * n; ++i) id[i] = weld.Find(frame.renderVertices[i].position);

    // Pairing triangle by triangle, each edge with every later one, ends with
    // this: the first triangle that has an edge pairs it with the last one
    // that has it, and every later triangle's copy with the first triangle.
    std::vector<uint64_t> keys(static_cast<size_t>(3 * n));
    std::unordered_map<uint64_t, EdgeSpan> spans;
    spans.reserve(static_cast<size_t>(3 * n));
    for (int32_t k = 0; k < 3 * n; ++k) {
        const int32_t t = k / 3;
        keys[k] = EdgeKey(id[k], id[3 * t + (k + 1) % 3]);
        const auto span = spans.emplace(keys[k], EdgeSpan{t, t});
        if (!span.second) span.first->second.last = t;
    }
    for (int32_t k = 0; k < 3 * n; ++k) {
        const EdgeSpan& span = spans[keys[k]];
        if (span.first == span.last) continue;
        mesh.edgeNeighbours[k].neighbour = k / 3 == span.first ? span.last : span.first;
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
