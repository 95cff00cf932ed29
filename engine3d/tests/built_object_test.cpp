// Objects built vertex by vertex through the Rainbows3D object and the
// object commands.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine3d/gpu_hooks.h"
#include "engine3d/normal_table.h"
#include "engine3d/object_commands.h"
#include "engine3d/rainbows3d.h"
#include "runtime/engine_state.h"

namespace {

// The slot being built belongs to the engine, not to a Rainbows3D: each case
// starts with no object open, whatever the case before it left open.
class BuiltObjectProtocol : public ::testing::Test {
protected:
    // currentBuildSlot is global, so without this reset a case would inherit the slot left open by
    // the one before.
    void SetUp() override { currentBuildSlot = -1; }
};

struct Vec {
    float x, y, z;
};

Vec Add(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec Neg(Vec a) { return {-a.x, -a.y, -a.z}; }

// Six strips of four vertices, each face wound so that its triangles run
// clockwise when seen from outside the cube -1..1.
void BuildCube(Rainbows3D& r3d, int32_t slot) {
    const Vec x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    struct Face {
        Vec n, a, b;  // a x b = n
    } faces[] = {{x, y, z}, {Neg(x), z, y}, {y, z, x}, {Neg(y), x, z}, {z, x, y}, {Neg(z), y, x}};
    // Type 1 opens a strip. The first face uses the run NewObject opened, and each later face
    // opens its own with BeginPrimitive(1).
    r3d.NewObject(slot, 1);
    bool first = true;
    for (const Face& f : faces) {
        if (!first) r3d.BeginPrimitive(1);
        first = false;
        // Corners n-a-b, n-a+b, n+a-b, n+a+b form a strip of two triangles. For the +x face they
        // are (1,-1,-1), (1,-1,1), (1,1,-1), (1,1,1).
        const Vec corners[] = {Add(f.n, Add(Neg(f.a), Neg(f.b))), Add(f.n, Add(Neg(f.a), f.b)),
                               Add(f.n, Add(f.a, Neg(f.b))), Add(f.n, Add(f.a, f.b))};
        // In 0xBBGGRR, 0x00FF0000 is pure blue, which the checks below expect as blue 1 and red 0.
        for (const Vec& c : corners) r3d.AddObjectVertex(c.x, c.y, c.z, 0, 0, 0x00FF0000u);
    }
    r3d.FinishObject();
}

const MeshObjectX& SubMesh(Rainbows3D& r3d, int32_t slot) { return r3d.objectSlots[static_cast<size_t>(slot)].subMeshes[0]; }

TEST(BuiltObjectCube, TwelveTrianglesBoundsAndFaceNormals) {
    Rainbows3D r3d(nullptr);
    // Mode 1 is the mode under which each corner's normal is expected to follow its own face.
    r3d.smoothingMode = 1;
    BuildCube(r3d, 7);
    ASSERT_EQ(1, r3d.objectSlots[7].valid);
    const MeshObjectX& mesh = SubMesh(r3d, 7);
    const MeshFrame& frame = mesh.frames[0];
    // 6 faces × 2 triangles × 3 corners = 36 render vertices, and as many work vertices.
    ASSERT_EQ(36, frame.renderVertices.Count());
    EXPECT_EQ(36, mesh.workVertices.Count());
    // Packing truncates, so +1 comes back one quantisation step (2/255) lower.
    const double step = 2.0 / 255.0;
    // Worked numbers: the top bound becomes 1 - 2/255 ≈ 0.99216, so the centre on each axis is (-1
    // + 0.99216) / 2 ≈ -0.0039, which is -step/2.
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(-step / 2, frame.centre[a], 1e-5);
    EXPECT_NEAR(std::sqrt(3.0), frame.radius, step);
    EXPECT_EQ(1, mesh.hasVertexColours);
    for (int32_t t = 0; t < 12; ++t) {
        const MeshVertex* tri = &frame.renderVertices[t * 3];
        // The face's outward axis: the mean of the corners.
        float axis[3];
        for (int a = 0; a < 3; ++a) axis[a] = (tri[0].position[a] + tri[1].position[a] + tri[2].position[a]) / 3;
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(1.0f, tri[k].blue);
            EXPECT_FLOAT_EQ(0.0f, tri[k].red);
            float dot = 0;
            // A triangle's corner mean has ±1 on its face's axis and ±1/3 on the other two.
            // Keeping only components above 0.9 leaves the face axis: for the +x face, (1, -1/3,
            // -1/3) becomes (1, 0, 0).
            for (int a = 0; a < 3; ++a) dot += tri[k].normal[a] * (std::fabs(axis[a]) > 0.9f ? axis[a] : 0.0f);
            EXPECT_GT(dot, 0.95f) << "triangle " << t << " corner " << k;
        }
    }
}

TEST(BuiltObjectCube, SmoothingModes) {
    Rainbows3D r3d(nullptr);
    // Under mode 2, each corner at (±1, ±1, ±1) divided by √3 is the unit diagonal its shared
    // normal must follow.
    r3d.smoothingMode = 2;
    BuildCube(r3d, 1);
    const MeshFrame& smooth = SubMesh(r3d, 1).frames[0];
    // Corners shared by three faces get one normal along their diagonal.
    for (int32_t i = 0; i < smooth.renderVertices.Count(); ++i) {
        const MeshVertex& v = smooth.renderVertices[i];
        float dot = 0;
        for (int a = 0; a < 3; ++a) dot += v.normal[a] * v.position[a] / std::sqrt(3.0f);
        EXPECT_GT(dot, 0.9f) << i;
    }
    // The cube is rebuilt over the same slot with mode 0. Every packed vertex must then carry
    // normal index 0.
    r3d.smoothingMode = 0;
    BuildCube(r3d, 1);
    const MeshFrame& none = SubMesh(r3d, 1).frames[0];
    for (int32_t i = 0; i < none.packedVertices.Count(); ++i) EXPECT_EQ(0, none.packedVertices[i].normalIndex);
}

TEST_F(BuiltObjectProtocol, VertexCountsAndOrder) {
    struct Step {
        char op;  // n new (type in value), b begin run (type), v vertex
        int type;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int renderVertices;
        int frames;
    } cases[] = {
        {"strip of four", {{'n', 1}, {'v', 0}, {'v', 0}, {'v', 0}, {'v', 0}}, 6, 1},
        {"two lists", {{'n', 0}, {'v', 0}, {'v', 0}, {'v', 0}, {'b', 0}, {'v', 0}, {'v', 0}, {'v', 0}}, 6, 1},
        {"two vertices: valid, no triangle", {{'n', 1}, {'v', 0}, {'v', 0}}, 0, 1},
        {"one vertex: valid and empty", {{'n', 1}, {'v', 0}}, 0, 0},
        {"a marker colour opens a run", {{'n', 0}, {'v', 0}, {'v', 0}, {'v', -3}, {'v', 0}, {'v', 0}, {'v', 0}}, 3, 1},
    };
    for (const Case& c : cases) {
        Rainbows3D r3d(nullptr);
        float x = 0;
        for (const Step& s : c.steps) {
            if (s.op == 'n') r3d.NewObject(3, s.type);
            if (s.op == 'b') r3d.BeginPrimitive(s.type);
            if (s.op == 'v') {
                // The positions (x, x², 1) are all distinct. -3 is sent as its 32-bit pattern
                // 0xFFFFFFFD, the marker colour.
                r3d.AddObjectVertex(x, x * x, 1, 0, 0, s.type == -3 ? 0xFFFFFFFDu : 0x00FFFFFFu);
                x += 1;
            }
        }
        r3d.FinishObject();
        const ObjectSlot& slot = r3d.objectSlots[3];
        EXPECT_EQ(1, slot.valid) << c.name;
        ASSERT_EQ(1u, slot.subMeshes.size()) << c.name;
        ASSERT_EQ(c.frames, slot.subMeshes[0].frames.Count()) << c.name;
        if (c.frames > 0) {
            EXPECT_EQ(c.renderVertices, slot.subMeshes[0].frames[0].renderVertices.Count()) << c.name;
        }
        // Every case, including ones that produce no frame, must end with no object open after
        // FinishObject.
        EXPECT_EQ(-1, currentBuildSlot);
    }
}

TEST_F(BuiltObjectProtocol, NothingHappensWithoutAnOpenObject) {
    Rainbows3D r3d(nullptr);
    // With no NewObject first, all three calls must leave every slot invalid and without
    // sub-meshes.
    r3d.AddObjectVertex(1, 2, 3, 0, 0, 0);
    r3d.BeginPrimitive(0);
    r3d.FinishObject();
    for (const ObjectSlot& slot : r3d.objectSlots) {
        ASSERT_EQ(0, slot.valid);
        ASSERT_TRUE(slot.subMeshes.empty());
    }
    // Slot numbers outside the table open nothing.
    r3d.NewObject(4096, 1);
    r3d.NewObject(-1, 1);
    EXPECT_EQ(-1, currentBuildSlot);
}

std::vector<uint32_t> releasedTextures;
// Copies the names handed to the release hook so the test can compare them afterwards.
void RecordTextures(int32_t count, const uint32_t* names) { releasedTextures.assign(names, names + count); }

TEST_F(BuiltObjectProtocol, NewObjectOnAModelSlotDropsItsTextures) {
    releasedTextures.clear();
    // The hook is global; it is cleared at the end of the test so later tests do not record into
    // this vector.
    meshGpuHooks.releaseTextures = RecordTextures;
    Rainbows3D r3d(nullptr);
    ObjectSlot& slot = r3d.objectSlots[9];
    slot.valid = 1;
    slot.isModel = 1;
    // A fake loaded model with three sub-meshes and two textures. NewObject must release both ids
    // through the hook, clear both flags and leave a single empty sub-mesh.
    slot.subMeshes.resize(3);
    slot.textureIds.Append(21);
    slot.textureIds.Append(22);
    r3d.NewObject(9, 1);
    EXPECT_EQ((std::vector<uint32_t>{21, 22}), releasedTextures);
    EXPECT_EQ(0, slot.isModel);
    EXPECT_EQ(0, slot.valid);
    EXPECT_EQ(1u, slot.subMeshes.size());
    EXPECT_EQ(0, slot.textureIds.Count());
    meshGpuHooks.releaseTextures = nullptr;
}

// With more distinct colours than a one-byte index reaches, every kind of run
// still keeps its own marker: the runs after the colours expand as what they
// are.
TEST_F(BuiltObjectProtocol, RunsKeepTheirKindWhenTheColourTableIsFull) {
    struct Run {
        int32_t type;      // 0 list, 1 strip, 2 fan
        int32_t vertices;
        bool ownColours;   // each vertex a colour of its own
    };
    struct Case {
        const char* name;
        std::vector<Run> runs;
        // A strip of n vertices gives n-2 triangles, a list n/3 and a fan n-2. That makes 300 →
        // 298, 6 → 2, 5 → 3, 900 → 300 and 4 → 2.
        int32_t triangles;
    } cases[] = {
        {"strip of 300 colours, then a list", {{1, 300, true}, {0, 6, false}}, 298 + 2},
        {"then a fan too", {{1, 300, true}, {0, 6, false}, {2, 5, false}}, 298 + 2 + 3},
        {"list of 300 colours, then a strip", {{0, 900, true}, {1, 4, false}}, 300 + 2},
    };
    for (const Case& c : cases) {
        Rainbows3D r3d(nullptr);
        for (size_t r = 0; r < c.runs.size(); ++r) {
            const Run& run = c.runs[r];
            if (r == 0) r3d.NewObject(3, run.type);
            else r3d.BeginPrimitive(run.type);
            for (int32_t i = 0; i < run.vertices; ++i) {
                // Fans and strips of points around a circle, lists by triangle.
                const float angle = static_cast<float>(i) * 0.01f;
                // List vertices share a colour per triangle (i/3), so both 300-vertex strips and
                // 900-vertex lists bring 300 distinct colours. Multiplying by 977 spreads them
                // apart.
                const uint32_t own = run.type == 0 ? static_cast<uint32_t>(i / 3) : static_cast<uint32_t>(i);
                r3d.AddObjectVertex(std::cos(angle) * (1 + i % 2), std::sin(angle), static_cast<float>(i % 3), 0, 0,
                                    run.ownColours ? own * 977u : 0xFFFFFFu);
            }
        }
        r3d.FinishObject();
        EXPECT_EQ(c.triangles, SubMesh(r3d, 3).frames[0].renderVertices.Count() / 3) << c.name;
        // The colour table stops at 256 entries, which a one-byte index can reach.
        EXPECT_EQ(256, SubMesh(r3d, 3).colours.Count()) << c.name;
    }
}

TEST_F(BuiltObjectProtocol, RebuildingReusesStorage) {
    Rainbows3D r3d(nullptr);
    BuildCube(r3d, 2);
    // The buffer addresses are kept so the rebuild can be checked to fill the same storage rather
    // than fresh storage.
    const MeshVertex* renderData = SubMesh(r3d, 2).frames[0].renderVertices.Data();
    const MeshVertex* buildData = SubMesh(r3d, 2).frames[0].buildVertices.Data();
    BuildCube(r3d, 2);
    EXPECT_EQ(renderData, SubMesh(r3d, 2).frames[0].renderVertices.Data());
    EXPECT_EQ(buildData, SubMesh(r3d, 2).frames[0].buildVertices.Data());
    EXPECT_EQ(36, SubMesh(r3d, 2).frames[0].renderVertices.Count());
}

TEST(BuiltObjectCommands, ConvertNumbersAndReachTheEngineObject) {
    Rainbows3D r3d(nullptr);
    engine.rainbows3D = &r3d;
    // 5.9 truncates to slot 5. The blue first vertex is followed by a -1 marker opening a list,
    // and the three red (255) vertices make one triangle.
    NewObject(5.9);
    AddObjectVertex(0, 0, 0, 0.5, 0.25, 16711680.0);  // 0xFF0000: blue
    AddObjectVertex(1, 0, 0, 0, 0, -1.0);             // -1: a list marker
    AddObjectVertex(1, 0, 0, 0, 0, 255.0);
    AddObjectVertex(0, 1, 0, 0, 0, 255.0);
    AddObjectVertex(1, 1, 0, 0, 0, 255.0);
    // A strip opened just before FinishObject has no vertices and adds nothing, so the count stays
    // at 3.
    NewObjectStrip();
    FinishObject();
    const ObjectSlot& slot = r3d.objectSlots[5];
    EXPECT_EQ(1, slot.valid);
    EXPECT_EQ(3, slot.subMeshes[0].frames[0].renderVertices.Count());
    EXPECT_FLOAT_EQ(1.0f, slot.subMeshes[0].frames[0].renderVertices[0].red);

    struct Mode {
        double given;
        int32_t stored;
    } modes[] = {{5, 2}, {-4, -1}, {1.9, 1}, {3, 0}};
    for (const Mode& m : modes) {
        SetSmoothingMode(m.given);
        EXPECT_EQ(m.stored, r3d.smoothingMode) << m.given;
    }
    // The global is cleared so later tests do not reach this local object after it is gone.
    engine.rainbows3D = nullptr;
}

}  // namespace
