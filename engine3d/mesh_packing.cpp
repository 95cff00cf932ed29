// Packing full build vertices into the compact form (per-frame quantisation,
// the shared colour table and texture coordinates) and deriving normals,
// tangents and binormals from the triangles the expansion draws.
#include <cmath>
#include <vector>

#include "engine3d/mesh.h"
#include "engine3d/normal_table.h"
#include "engine3d/render_data.h"

namespace {

// The colour index is one byte. Once 256 entries exist a new value must not
// wrap onto entry 0 (a run marker), so it takes the nearest entry of its own
// kind instead: a colour the nearest colour, a marker any marker.
uint8_t ColourTableIndex(GrowArray<uint32_t>& colours, uint32_t value) {
    for (int32_t i = 0; i < colours.Count(); ++i) {
        if (colours[i] == value) {
            if (i < 256) return static_cast<uint8_t>(i);
            break;
        }
    }
    if (colours.Count() < 256) {
        colours.Append(value);
        return static_cast<uint8_t>(colours.Count() - 1);
    }
    const bool marker = value >= kFirstNonColour;
    int best = -1;
    int64_t bestDistance = INT64_MAX;
    for (int i = 0; i < 256; ++i) {
        const uint32_t entry = colours[i];
        if ((entry >= kFirstNonColour) != marker) continue;
        int64_t distance = 0;
        if (!marker) {
            for (int shift = 0; shift < 24; shift += 8) {
                const int64_t d = static_cast<int64_t>((entry >> shift) & 0xFF) - ((value >> shift) & 0xFF);
                distance += d * d;
            }
        }
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return static_cast<uint8_t>(best < 0 ? 0 : best);
}

uint8_t QuantiseAxis(float coordinate, float scale, float offset) {
    const float q = coordinate / scale + offset;
    if (q >= 255.0f) return 255;
    if (!(q > 0.0f)) return 0;  // negative rounding noise and NaN
    return static_cast<uint8_t>(q);
}

struct Corner {
    float position[3];
    float u, v;
    int32_t shared;
};

void Subtract(const float* a, const float* b, float* out) {
    for (int i = 0; i < 3; ++i) out[i] = a[i] - b[i];
}

void AddTo(float* sum, const float* value) {
    for (int i = 0; i < 3; ++i) sum[i] += value[i];
}

}  // namespace

void MeshObject::PackBuildVertices() {
    uCoords.Clear();
    vCoords.Clear();
    for (int32_t f = 0; f < frames.Count(); ++f) {
        MeshFrame& frame = frames[f];
        EmptyKeepingStorage(frame.packedVertices);
        const GrowArray<MeshVertex>& build = frame.buildVertices;
        for (int a = 0; a < 3; ++a) {
            float low = 0.0f, high = 0.0f;
            bool any = false;
            for (int32_t i = 0; i < build.Count(); ++i) {
                if (build[i].colour >= kFirstNonColour) continue;
                const float c = build[i].position[a];
                if (!any || c < low) low = c;
                if (!any || c > high) high = c;
                any = true;
            }
            float scale = (high - low) / 255.0f;
            if (scale == 0.0f) scale = 1.0f;
            frame.scale[a] = scale;
            frame.offset[a] = -low / scale;
        }
        uCoords.Reserve(build.Count());
        vCoords.Reserve(build.Count());
        frame.packedVertices.Reserve(build.Count());
        for (int32_t i = 0; i < build.Count(); ++i) {
            const MeshVertex& vertex = build[i];
            PackedMeshVertex packed;
            packed.colourIndex = ColourTableIndex(colours, vertex.colour);
            if (vertex.colour < kFirstNonColour) {
                packed.normalIndex = NearestNormalRow(vertex.normal[0], vertex.normal[1], vertex.normal[2]);
                packed.x = QuantiseAxis(vertex.position[0], frame.scale[0], frame.offset[0]);
                packed.y = QuantiseAxis(vertex.position[1], frame.scale[1], frame.offset[1]);
                packed.z = QuantiseAxis(vertex.position[2], frame.scale[2], frame.offset[2]);
            }
            if (f == 0) {
                uCoords.Append(vertex.u);
                vCoords.Append(vertex.v);
            }
            frame.packedVertices.Append(packed);
        }
        EmptyKeepingStorage(frame.buildVertices);
    }
    normalsValid = 0;
}

// Each frame is summed on its own: its shared vertices and its run type start
// afresh, so an animation frame's normals come from its own pose only. A
// triangle whose texture mapping is degenerate adds no tangent.
void MeshObject::ComputeVertexNormals(bool normals, bool smoothByPosition, bool tangents) {
    if (frames.Count() == 0 || frames[0].packedVertices.Count() == 0) return;
    if (normalsValid == 1) normals = false;
    const PackedMeshVertex& first = frames[0].packedVertices[0];
    if (first.tangentIndex != 0 || first.binormalIndex != 0) tangents = false;
    if (!normals && !tangents) return;
    normalsValid = 1;

    std::vector<MeshVertex> expanded;
    std::vector<MeshVertex> shared;
    for (int32_t f = 0; f < frames.Count(); ++f) {
        MeshFrame& frame = frames[f];
        const int32_t count = frame.packedVertices.Count();
        expanded.assign(static_cast<size_t>(count), MeshVertex());
        shared.clear();
        uint32_t runType = kListMarker;
        int k = 0;
        int parity = 0;
        Corner corner[3] = {};
        for (int32_t i = 0; i < count; ++i) {
            MeshVertex& vertex = expanded[static_cast<size_t>(i)];
            ExpandPackedVertex(*this, frame, i, vertex);
            if (vertex.colour >= kFirstNonColour) {
                runType = vertex.colour;
                k = 0;
                parity = 0;
                vertex.colour = 0;
                continue;
            }
            const PackedMeshVertex& packed = frame.packedVertices[i];
            const uint32_t key = smoothByPosition
                                     ? (static_cast<uint32_t>(packed.z) << 16 | static_cast<uint32_t>(packed.y) << 8 | packed.x)
                                     : static_cast<uint32_t>(i);
            int32_t s = static_cast<int32_t>(shared.size()) - 1;
            while (s >= 0 && shared[static_cast<size_t>(s)].colour != key) --s;
            if (s < 0) {
                MeshVertex sum;
                sum.colour = key;
                shared.push_back(sum);
                s = static_cast<int32_t>(shared.size()) - 1;
            }
            vertex.colour = static_cast<uint32_t>(s);
            for (int a = 0; a < 3; ++a) corner[k].position[a] = vertex.position[a];
            corner[k].u = vertex.u;
            corner[k].v = vertex.v;
            corner[k].shared = s;
            if (++k < 3) continue;

            bool flip = false;
            if (runType == kStripMarker) {
                flip = parity == 1;
                parity ^= 1;
                k = 2;
            } else if (runType == kFanMarker) {
                k = 2;
            } else {
                k = 0;
                parity = 0;
            }
            const float* p0 = corner[0].position;
            const float* p1 = corner[1].position;
            const float* p2 = corner[2].position;
            if (normals) {
                float a[3], b[3];
                Subtract(p2, p1, a);
                Subtract(p1, p0, b);
                float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
                if (flip) {
                    for (float& c : n) c = -c;
                }
                for (int c = 2; c >= 0; --c) AddTo(shared[static_cast<size_t>(corner[c].shared)].normal, n);
            }
            if (tangents) {
                const float du1 = corner[1].u - corner[0].u, dv1 = corner[1].v - corner[0].v;
                const float du2 = corner[2].u - corner[0].u, dv2 = corner[2].v - corner[0].v;
                const float det = du1 * dv2 - dv1 * du2;
                if (std::fabs(det) > 1e-5f) {
                    float tangent[3], binormal[3];
                    for (int a = 0; a < 3; ++a) {
                        const float e1 = p1[a] - p0[a], e2 = p2[a] - p0[a];
                        tangent[a] = (dv2 * e1 - dv1 * e2) / det;
                        binormal[a] = (du1 * e2 - du2 * e1) / det;
                    }
                    for (int c = 0; c < 3; ++c) {
                        AddTo(shared[static_cast<size_t>(corner[c].shared)].tangent, tangent);
                        AddTo(shared[static_cast<size_t>(corner[c].shared)].binormal, binormal);
                    }
                }
            }
            if (runType == kFanMarker) {
                corner[1] = corner[2];
            } else {
                corner[0] = corner[1];
                corner[1] = corner[2];
            }
        }
        if (shared.empty()) continue;
        for (int32_t i = 0; i < count; ++i) {
            const MeshVertex& sum = shared[expanded[static_cast<size_t>(i)].colour];
            PackedMeshVertex& packed = frame.packedVertices[i];
            if (normals) packed.normalIndex = NearestNormalRow(sum.normal[0], sum.normal[1], sum.normal[2]);
            if (tangents) {
                packed.binormalIndex = NearestNormalRow(sum.binormal[0], sum.binormal[1], sum.binormal[2]);
                packed.tangentIndex = NearestNormalRow(sum.tangent[0], sum.tangent[1], sum.tangent[2]);
            }
        }
    }
    BuildRenderData();
}
