// Triangle adjacency, light facing, silhouette edges and the shadow volume's
// points (the depth-pass stencil volumes of the shadow light).
#include "engine3d/shadow_volume.h"

#include <algorithm>
#include <climits>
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

// The smallest value in a rectangle of byte pairs: a dense two-dimensional
// segment tree over 256 x 256 cells. Values only ever go down, and the
// points put in are taken out again one by one, so one tree serves every
// sweep of the weld below.
class PairMinimum {
public:
    PairMinimum() : cells_(static_cast<size_t>(kSide) * kSide, kNone) {}

    void Lower(int y, int z, int32_t value) {
        for (int a = y + kLeaves; a >= 1; a >>= 1)
            for (int b = z + kLeaves; b >= 1; b >>= 1) {
                int32_t& cell = cells_[static_cast<size_t>(a) * kSide + b];
                if (value < cell) cell = value;
            }
    }

    void Reset(int y, int z) {
        for (int a = y + kLeaves; a >= 1; a >>= 1)
            for (int b = z + kLeaves; b >= 1; b >>= 1) cells_[static_cast<size_t>(a) * kSide + b] = kNone;
    }

    // The smallest value over y0..y1 by z0..z1 (inclusive); kNone for none.
    int32_t Smallest(int y0, int y1, int z0, int z1) const {
        int32_t best = kNone;
        for (int a = y0 + kLeaves, aEnd = y1 + kLeaves + 1; a < aEnd; a >>= 1, aEnd >>= 1) {
            if (a & 1) best = Row(a++, z0, z1, best);
            if (aEnd & 1) best = Row(--aEnd, z0, z1, best);
        }
        return best;
    }

    static constexpr int32_t kNone = INT32_MAX;

private:
    static constexpr int kLeaves = 256;
    static constexpr int kSide = 2 * kLeaves;

    int32_t Row(int a, int z0, int z1, int32_t best) const {
        const int32_t* row = &cells_[static_cast<size_t>(a) * kSide];
        for (int b = z0 + kLeaves, bEnd = z1 + kLeaves + 1; b < bEnd; b >>= 1, bEnd >>= 1) {
            if (b & 1) best = std::min(best, row[b++]);
            if (bEnd & 1) best = std::min(best, row[--bEnd]);
        }
        return best;
    }

    std::vector<int32_t> cells_;
};

// Welds positions to the first packed vertex of a frame within the weld
// distance on every axis (-1 for none), without comparing each with every
// packed vertex. Decoding is monotonic in each byte, so the bytes that decode
// near a coordinate form one range per axis, and a position asks for the
// first run position among the packed byte triples inside a box of byte
// ranges. A box of few triples looks them up in a hash of the triples (first
// run position kept). Wider boxes (an axis scaled below the weld distance)
// are answered together: each x range is split into at most three pieces,
// each a suffix or a prefix of an aligned block of bytes, and one sweep per
// block puts the triples into a (y, z) minimum tree as it passes their x, so
// a piece is answered by one rectangle query when the sweep reaches its end.
// Each triple is put in at most twice per block size in use.
class Welder {
public:
    explicit Welder(const MeshFrame& frame) {
        const int32_t count = frame.packedVertices.Count();
        firstByBytes_.reserve(static_cast<size_t>(count));
        for (int32_t j = 0; j < count; ++j) {
            const PackedMeshVertex& p = frame.packedVertices[j];
            if (firstByBytes_.emplace(Key(p.x, p.y, p.z), j).second) triples_.push_back({p.x, p.y, p.z, j});
        }
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 256; ++b) decoded_[a][b] = (static_cast<float>(b) - frame.offset[a]) * frame.scale[a];
        }
    }

    // Fills id with the weld of each of the positions.
    void Weld(const MeshVertex* vertices, int32_t count, std::vector<int32_t>& id) {
        id.assign(static_cast<size_t>(count), -1);
        std::vector<int32_t> waiting;  // for each position, its wide box, or -1
        for (int32_t i = 0; i < count; ++i) {
            Box box;
            bool near = true;
            int64_t triples = 1;
            for (int a = 0; a < 3 && near; ++a) {
                near = NearBytes(a, vertices[i].position[a], &box.lo[a], &box.hi[a]);
                triples *= box.hi[a] - box.lo[a] + 1;
            }
            if (!near) continue;
            if (triples <= kWalkLimit) {
                id[static_cast<size_t>(i)] = Walk(box);
                continue;
            }
            if (waiting.empty()) waiting.assign(static_cast<size_t>(count), -1);
            const auto known = boxNumbers_.emplace(BoxKey(box), static_cast<int32_t>(boxes_.size()));
            if (known.second) boxes_.push_back(box);
            waiting[static_cast<size_t>(i)] = known.first->second;
        }
        if (boxes_.empty()) return;
        std::vector<int32_t> first(boxes_.size(), PairMinimum::kNone);
        AnswerWideBoxes(first);
        for (int32_t i = 0; i < count; ++i) {
            const int32_t b = waiting[static_cast<size_t>(i)];
            if (b < 0) continue;
            const int32_t found = first[static_cast<size_t>(b)];
            if (found != PairMinimum::kNone) id[static_cast<size_t>(i)] = found;
        }
    }

private:
    static constexpr int64_t kWalkLimit = 64;

    struct Triple {
        uint8_t x, y, z;
        int32_t first;  // run position
    };
    struct Box {
        int lo[3] = {0, 0, 0};
        int hi[3] = {0, 0, 0};
    };
    // One piece of a box's x range: the bytes from at to the end of its block
    // (a suffix) or from the block's start to at (a prefix).
    struct Piece {
        int level;  // block size 1 << level
        int block;
        bool prefix;
        int at;
        int32_t box;
    };

    static uint32_t Key(int x, int y, int z) {
        return static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y) << 8 | static_cast<uint32_t>(z);
    }

    static uint64_t BoxKey(const Box& box) {
        uint64_t key = 0;
        for (int a = 0; a < 3; ++a) {
            key = key << 16 | static_cast<uint64_t>(box.lo[a]) << 8 | static_cast<uint64_t>(box.hi[a]);
        }
        return key;
    }

    int32_t Walk(const Box& box) const {
        int32_t best = -1;
        for (int x = box.lo[0]; x <= box.hi[0]; ++x)
            for (int y = box.lo[1]; y <= box.hi[1]; ++y)
                for (int z = box.lo[2]; z <= box.hi[2]; ++z) {
                    const auto found = firstByBytes_.find(Key(x, y, z));
                    if (found != firstByBytes_.end() && (best < 0 || found->second < best)) best = found->second;
                }
        return best;
    }

    void AnswerWideBoxes(std::vector<int32_t>& first) const {
        std::vector<Piece> pieces;
        pieces.reserve(3 * boxes_.size());
        for (size_t b = 0; b < boxes_.size(); ++b) {
            const int lo = boxes_[b].lo[0], hi = boxes_[b].hi[0];
            int level = 0;
            while ((2 << level) <= hi - lo + 1) ++level;
            // The range is at least one block long and shorter than two, so
            // it meets at most three blocks.
            const int firstBlock = lo >> level, lastBlock = hi >> level;
            const int32_t box = static_cast<int32_t>(b);
            pieces.push_back({level, firstBlock, false, lo, box});
            if (lastBlock == firstBlock) continue;
            if (lastBlock == firstBlock + 2) {
                pieces.push_back({level, firstBlock + 1, false, (firstBlock + 1) << level, box});
            }
            pieces.push_back({level, lastBlock, true, hi, box});
        }
        // Sweep order: block by block; a suffix sweep runs down from the
        // block's end, a prefix sweep up from its start.
        std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
            if (a.level != b.level) return a.level < b.level;
            if (a.block != b.block) return a.block < b.block;
            if (a.prefix != b.prefix) return a.prefix < b.prefix;
            return a.prefix ? a.at < b.at : a.at > b.at;
        });
        // The triples by x.
        std::vector<int32_t> start(257, 0);
        for (const Triple& t : triples_) ++start[t.x + 1u];
        for (int x = 0; x < 256; ++x) start[x + 1u] += start[x];
        std::vector<int32_t> byX(triples_.size());
        std::vector<int32_t> next(start.begin(), start.end() - 1);
        for (size_t t = 0; t < triples_.size(); ++t) {
            byX[static_cast<size_t>(next[triples_[t].x]++)] = static_cast<int32_t>(t);
        }

        PairMinimum tree;
        for (size_t p = 0; p < pieces.size();) {
            const Piece& group = pieces[p];
            const int blockStart = group.block << group.level;
            const int blockEnd = std::min(255, blockStart + (1 << group.level) - 1);
            const int step = group.prefix ? 1 : -1;
            int x = group.prefix ? blockStart : blockEnd;
            const int sweepStart = x;
            for (; p < pieces.size() && pieces[p].level == group.level && pieces[p].block == group.block &&
                   pieces[p].prefix == group.prefix;
                 ++p) {
                const Piece& piece = pieces[p];
                for (; step > 0 ? x <= piece.at : x >= piece.at; x += step) {
                    for (int32_t k = start[x]; k < start[x + 1]; ++k) {
                        const Triple& t = triples_[static_cast<size_t>(byX[static_cast<size_t>(k)])];
                        tree.Lower(t.y, t.z, t.first);
                    }
                }
                const Box& box = boxes_[static_cast<size_t>(piece.box)];
                const int32_t found = tree.Smallest(box.lo[1], box.hi[1], box.lo[2], box.hi[2]);
                int32_t& answer = first[static_cast<size_t>(piece.box)];
                if (found < answer) answer = found;
            }
            for (int back = sweepStart; back != x; back += step) {
                for (int32_t k = start[back]; k < start[back + 1]; ++k) {
                    const Triple& t = triples_[static_cast<size_t>(byX[static_cast<size_t>(k)])];
                    tree.Reset(t.y, t.z);
                }
            }
        }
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

    std::unordered_map<uint32_t, int32_t> firstByBytes_;
    std::vector<Triple> triples_;  // each byte triple once, with its first run position
    float decoded_[3][256];
    std::unordered_map<uint32_t, std::pair<int, int>> ranges_[3];  // coordinate bits to byte range
    std::unordered_map<uint64_t, int32_t> boxNumbers_;             // a wide box to its place in boxes_
    std::vector<Box> boxes_;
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

    std::vector<int32_t> id;
    Welder(frame).Weld(frame.renderVertices.Data(), 3 * n, id);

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
