// Packing full build vertices into the compact form (per-frame quantisation,
// the shared colour table and texture coordinates) and deriving normals,
// tangents and binormals from the triangles the expansion draws.
#include <cmath>
#include <unordered_map>
#include <vector>

#include "engine3d/mesh.h"
#include "engine3d/normal_table.h"
#include "engine3d/render_data.h"

namespace {

// Entries a one-byte colour index can reach.
constexpr int32_t kReachableColours = 256;

// Non-colours read as white wherever a colour is shown.
uint32_t ShownRgb(uint32_t value) { return value >= kFirstNonColour ? 0x00FFFFFFu : value; }

// Squared distance over the three low bytes; the top byte is ignored. For example, 0x000010
// against 0x000013 gives 9.
int64_t RgbDistance(uint32_t a, uint32_t b) {
    int64_t distance = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int64_t d = static_cast<int64_t>((a >> shift) & 0xFF) - ((b >> shift) & 0xFF);
        distance += d * d;
    }
    return distance;
}

// Gives build colours their one-byte index into the colour table. Each new
// value is appended while the table has room; room is kept for every kind of
// run marker that occurs in the build vertices but has no entry yet, so a full
// table never merges two kinds of run. A value that finds no room takes the
// nearest entry that is no run marker; a run marker takes one of its own kind.
class ColourIndexer {
public:
    ColourIndexer(GrowArray<uint32_t>& colours, const GrowArray<MeshFrame>& frames) : colours_(colours) {
        for (int32_t f = 0; f < frames.Count(); ++f) {
            const GrowArray<MeshVertex>& build = frames[f].buildVertices;
            for (int32_t i = 0; i < build.Count(); ++i) {
                // kListMarker - colour maps list, strip and fan to 0, 1 and 2.
                if (IsRunMarker(build[i].colour)) waiting_[kListMarker - build[i].colour] = true;
            }
        }
        for (int32_t i = 0; i < colours_.Count(); ++i) {
            // A kind already in the table needs no reserved room.
            if (IsRunMarker(colours_[i])) waiting_[kListMarker - colours_[i]] = false;
        }
        for (bool waiting : waiting_) waitingCount_ += waiting ? 1 : 0;
    }

    uint8_t IndexOf(uint32_t value) {
        // Only the first equal entry is considered; if it sits at 256 or beyond, no byte can name
        // it, so the value goes on to append or nearest.
        for (int32_t i = 0; i < colours_.Count(); ++i) {
            if (colours_[i] == value) {
                if (i < kReachableColours) return static_cast<uint8_t>(i);
                break;
            }
        }
        const bool waitingMarker = IsRunMarker(value) && waiting_[kListMarker - value];
        // Example: with 254 entries and two kinds waiting, a plain colour sees 254 + 2, which is
        // not below 256, and takes the nearest entry. A waiting marker sees 254 + 1, is appended
        // and releases its reservation.
        const int32_t kept = waitingCount_ - (waitingMarker ? 1 : 0);
        if (colours_.Count() + kept < kReachableColours) {
            if (waitingMarker) {
                waiting_[kListMarker - value] = false;
                --waitingCount_;
            }
            colours_.Append(value);
            return static_cast<uint8_t>(colours_.Count() - 1);
        }
        return Nearest(value);
    }

private:
    uint8_t Nearest(uint32_t value) const {
        const bool marker = IsRunMarker(value);
        int32_t best = -1;
        int64_t bestDistance = INT64_MAX;
        const int32_t reachable = colours_.Count() < kReachableColours ? colours_.Count() : kReachableColours;
        // Only entries a byte can reach, and only those of the same class as the value (marker or
        // colour), are compared. Among colours the smallest RGB distance wins, the first on a tie;
        // with no candidate the result is 0.
        for (int32_t i = 0; i < reachable; ++i) {
            const uint32_t entry = colours_[i];
            if (IsRunMarker(entry) != marker) continue;
            const int64_t distance = marker ? 0 : RgbDistance(ShownRgb(entry), ShownRgb(value));
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        return static_cast<uint8_t>(best < 0 ? 0 : best);
    }

    GrowArray<uint32_t>& colours_;
    bool waiting_[3] = {false, false, false};  // list, strip, fan
    int32_t waitingCount_ = 0;
};

uint8_t QuantiseAxis(float coordinate, float scale, float offset) {
    // The value is truncated, not rounded. Example: with low -10 and high 245, scale is 1 and
    // offset 10, so -10 packs to 0, 0 to 10 and 245 to 255.
    const float q = coordinate / scale + offset;
    if (q >= 255.0f) return 255;
    if (!(q > 0.0f)) return 0;  // negative rounding noise and NaN
    return static_cast<uint8_t>(q);
}

struct Corner {
    float position[3];
    float u, v;
    // shared is the index of this corner's entry in the per-frame sum table.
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
    // u and v are rebuilt from frame 0 alone, one entry per build vertex, markers included.
    uCoords.Clear();
    vCoords.Clear();
    ColourIndexer colourIndexer(colours, frames);
    for (int32_t f = 0; f < frames.Count(); ++f) {
        MeshFrame& frame = frames[f];
        EmptyKeepingStorage(frame.packedVertices);
        const GrowArray<MeshVertex>& build = frame.buildVertices;
        for (int a = 0; a < 3; ++a) {
            float low = 0.0f, high = 0.0f;
            bool any = false;
            for (int32_t i = 0; i < build.Count(); ++i) {
                // Bounds come from real colour vertices only, so marker positions cannot stretch
                // the range.
                if (build[i].colour >= kFirstNonColour) continue;
                const float c = build[i].position[a];
                if (!any || c < low) low = c;
                if (!any || c > high) high = c;
                any = true;
            }
            float scale = (high - low) / 255.0f;
            // A flat axis gets scale 1 to avoid dividing by zero.
            if (scale == 0.0f) scale = 1.0f;
            frame.scale[a] = scale;
            // Example: x from 2 to 53 gives scale 0.2 and offset -10, so 2 packs to 0 and 53 to
            // 255.
            frame.offset[a] = -low / scale;
        }
        uCoords.Reserve(build.Count());
        vCoords.Reserve(build.Count());
        frame.packedVertices.ReserveExactly(build.Count());
        for (int32_t i = 0; i < build.Count(); ++i) {
            const MeshVertex& vertex = build[i];
            PackedMeshVertex packed;
            packed.colourIndex = colourIndexer.IndexOf(vertex.colour);
            // Marker vertices keep position 0 and normal row 0; only their colour index carries
            // meaning.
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
        // Packing consumes the build vertices; from here on the packed form is the source.
        EmptyKeepingStorage(frame.buildVertices);
    }
    // Packed normals are nearest table rows, not derived ones, so they are marked as not derived.
    normalsValid = 0;
}

// Each frame is summed on its own: its shared vertices and its run type start
// afresh, so an animation frame's normals come from its own pose only. A
// triangle whose texture mapping is degenerate adds no tangent.
void MeshObject::ComputeVertexNormals(bool normals, bool smoothByPosition, bool tangents) {
    if (frames.Count() == 0 || frames[0].packedVertices.Count() == 0) return;
    // normalsValid 1 means normals were derived already, so only tangents may still be wanted.
    if (normalsValid == 1) normals = false;
    const PackedMeshVertex& first = frames[0].packedVertices[0];
    // A non-zero tangent or binormal index on the first vertex is taken as tangents already
    // present.
    if (first.tangentIndex != 0 || first.binormalIndex != 0) tangents = false;
    if (!normals && !tangents) return;
    normalsValid = 1;

    std::vector<MeshVertex> expanded;
    std::vector<MeshVertex> shared;
    std::unordered_map<uint32_t, int32_t> sharedIndex;  // key to its entry of shared
    for (int32_t f = 0; f < frames.Count(); ++f) {
        MeshFrame& frame = frames[f];
        const int32_t count = frame.packedVertices.Count();
        expanded.assign(static_cast<size_t>(count), MeshVertex());
        shared.clear();
        sharedIndex.clear();
        sharedIndex.reserve(static_cast<size_t>(count));
        // Every frame starts as a list. k counts the corners gathered so far, and parity
        // alternates a strip's winding.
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
                // colour is reused below as the index into shared; a marker gets 0 so the
                // write-back loop can index it too.
                vertex.colour = 0;
                continue;
            }
            const PackedMeshVertex& packed = frame.packedVertices[i];
            // By position, the packed x, y and z fill 24 bits, so equal packed positions sum
            // together. For example, x 1, y 2, z 3 gives key 0x030201. Otherwise each vertex is
            // its own key.
            const uint32_t key = smoothByPosition
                                     ? (static_cast<uint32_t>(packed.z) << 16 | static_cast<uint32_t>(packed.y) << 8 | packed.x)
                                     : static_cast<uint32_t>(i);
            // Keys are unique in the table, so the hash finds the one entry a
            // search from the newest back would.
            const auto slot = sharedIndex.emplace(key, static_cast<int32_t>(shared.size()));
            if (slot.second) {
                MeshVertex sum;
                sum.colour = key;
                shared.push_back(sum);
            }
            const int32_t s = slot.first->second;
            vertex.colour = static_cast<uint32_t>(s);
            for (int a = 0; a < 3; ++a) corner[k].position[a] = vertex.position[a];
            corner[k].u = vertex.u;
            corner[k].v = vertex.v;
            corner[k].shared = s;
            // Nothing is computed until three corners are held.
            if (++k < 3) continue;

            bool flip = false;
            // After a strip or fan's first triangle k stays at 2, so each further vertex closes a
            // triangle. A strip flips every second triangle to keep a consistent facing. A list
            // starts afresh every three vertices.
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
                // n = (p2 - p1) x (p1 - p0) is left unnormalised, so larger triangles weigh more
                // in the sums.
                float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
                if (flip) {
                    for (float& c : n) c = -c;
                }
                for (int c = 2; c >= 0; --c) AddTo(shared[static_cast<size_t>(corner[c].shared)].normal, n);
            }
            if (tangents) {
                const float du1 = corner[1].u - corner[0].u, dv1 = corner[1].v - corner[0].v;
                const float du2 = corner[2].u - corner[0].u, dv2 = corner[2].v - corner[0].v;
                // This solves e1 = du1 T + dv1 B and e2 = du2 T + dv2 B for T and B. A determinant
                // near zero means the texture mapping gives no usable directions.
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
            // A fan keeps corner 0 as its hub and slides corner 1; a strip slides both. For a
            // list, k is 0, so the shifted corners are overwritten.
            if (runType == kFanMarker) {
                corner[1] = corner[2];
            } else {
                corner[0] = corner[1];
                corner[1] = corner[2];
            }
        }
        // A frame of markers only has no sums to write back.
        if (shared.empty()) continue;
        for (int32_t i = 0; i < count; ++i) {
            // colour now holds the shared index set above, so every vertex at one key gets the
            // same summed direction.
            const MeshVertex& sum = shared[expanded[static_cast<size_t>(i)].colour];
            PackedMeshVertex& packed = frame.packedVertices[i];
            if (normals) packed.normalIndex = NearestNormalRow(sum.normal[0], sum.normal[1], sum.normal[2]);
            if (tangents) {
                packed.binormalIndex = NearestNormalRow(sum.binormal[0], sum.binormal[1], sum.binormal[2]);
                packed.tangentIndex = NearestNormalRow(sum.tangent[0], sum.tangent[1], sum.tangent[2]);
            }
        }
    }
    // The render lists are rebuilt from the updated indices; on a plain MeshObject this does
    // nothing.
    BuildRenderData();
}
