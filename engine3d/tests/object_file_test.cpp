// The binary object file (exact bytes, round trip, failures with their log
// lines) and the text object file read through the same call.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine3d/kmo_file.h"
#include "engine3d/kmoa_file.h"
#include "engine3d/mesh.h"
#include "engine3d/mesh_limits.h"
#include "engine3d/rainbows3d.h"
#include "engine3d/tests/kmo_bytes.h"
#include "engine3d/tests/mesh_test_support.h"

namespace {

using mesh_test::LogLines;
using mesh_test::ReadBytes;
using mesh_test::WriteBytes;
using namespace kmo_bytes;

class ObjectFileTest : public mesh_test::FolderTest {};

// A two-frame strip object built straight in packed form.
void MakeAnimatedMesh(MeshObjectX& mesh) {
    // Colour 0 is the strip marker and colour 1 the one real colour. Each frame's leading default
    // vertex comes before four vertices that use colour index 1.
    mesh.colours.Append(kStripMarker);
    mesh.colours.Append(0x00123456u);
    for (int i = 0; i < 5; ++i) {
        mesh.uCoords.Append(0.25f * i);
        mesh.vCoords.Append(-0.5f * i);
    }
    for (int f = 0; f < 2; ++f) {
        MeshFrame frame;
        frame.packedVertices.Append(PackedMeshVertex());
        for (int i = 0; i < 4; ++i) {
            PackedMeshVertex p;
            // Positions differ by frame and by vertex, so a round trip that mixed up frames or
            // vertices would show in the comparison.
            p.x = static_cast<uint8_t>(i * 60 + f);
            p.y = static_cast<uint8_t>(255 - i);
            p.z = static_cast<uint8_t>(f * 100);
            p.normalIndex = static_cast<uint8_t>(i + 150);
            // A tangent index is set here, yet the binary record does not keep it; the round trip
            // below expects it to read back as 0.
            p.tangentIndex = 9;
            p.colourIndex = 1;
            frame.packedVertices.Append(p);
        }
        frame.offset[0] = 1.5f * f;
        frame.scale[2] = 0.125f;
        mesh.frames.Append(frame);
    }
}

TEST_F(ObjectFileTest, ExactHeaderAndRoundTrip) {
    MeshObjectX mesh;
    MakeAnimatedMesh(mesh);
    ASSERT_TRUE(WriteKmoFile(mesh, "a.kmo"));
    const std::string bytes = ReadBytes("a.kmo");
    // The first twelve bytes are compared byte for byte, so any change to the magic or to the
    // version encoding at offset 4 fails here.
    const std::string header("\x17\xB3\xC6\x00\x52\xB8\x1E\x85\xEB\x51\xF0\x3F", 12);
    EXPECT_EQ(header, bytes.substr(0, 12));
    // 24-byte header, 4 bytes per colour, 8 per uv pair, and per frame a 28-byte record plus 5
    // bytes per vertex: 24 + 8 + 40 + 2 × 53 = 178.
    EXPECT_EQ(24u + 2 * 4 + 5 * 8 + 2 * (28 + 5 * 5), bytes.size());

    MeshObjectX back;
    ASSERT_TRUE(ReadKmoFile(back, "a.kmo"));
    // A binary read marks the normals as valid; a text read leaves normalsValid at 0.
    EXPECT_EQ(1, back.normalsValid);
    ASSERT_EQ(2, back.frames.Count());
    ASSERT_EQ(2, back.colours.Count());
    EXPECT_EQ(0x00123456u, back.colours[1]);
    ASSERT_EQ(5, back.uCoords.Count());
    EXPECT_FLOAT_EQ(-1.5f, back.vCoords[3]);
    for (int f = 0; f < 2; ++f) {
        EXPECT_FLOAT_EQ(mesh.frames[f].offset[0], back.frames[f].offset[0]);
        EXPECT_FLOAT_EQ(0.125f, back.frames[f].scale[2]);
        for (int i = 0; i < 5; ++i) {
            const PackedMeshVertex& a = mesh.frames[f].packedVertices[i];
            const PackedMeshVertex& b = back.frames[f].packedVertices[i];
            EXPECT_EQ(a.x, b.x);
            EXPECT_EQ(a.y, b.y);
            EXPECT_EQ(a.z, b.z);
            EXPECT_EQ(a.normalIndex, b.normalIndex);
            EXPECT_EQ(a.colourIndex, b.colourIndex);
            // Only position, normal index and colour index are stored per vertex, so tangent and
            // binormal come back as 0.
            EXPECT_EQ(0, b.tangentIndex);
            EXPECT_EQ(0, b.binormalIndex);
        }
    }
    EXPECT_EQ(0, back.frames[0].renderVertices.Count());  // the loader expands, not the reader
    ASSERT_TRUE(WriteKmoFile(back, "b.kmo"));
    // Writing what was read gives exactly the same bytes, which also covers fields that no EXPECT
    // above checks.
    EXPECT_EQ(bytes, ReadBytes("b.kmo"));
    // A successful read and write logs nothing.
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(ObjectFileTest, ObjectWithoutFramesIsHeaderAndTables) {
    MeshObjectX mesh;
    mesh.colours.Append(7);
    mesh.uCoords.Append(1);
    mesh.vCoords.Append(2);
    ASSERT_TRUE(WriteKmoFile(mesh, "empty.kmo"));
    // Header, one 4-byte colour and one 8-byte uv pair: 36 bytes, with no frame records.
    EXPECT_EQ(24u + 4 + 8, ReadBytes("empty.kmo").size());
    MeshObjectX back;
    EXPECT_TRUE(ReadKmoFile(back, "empty.kmo"));
    EXPECT_EQ(0, back.frames.Count());
    EXPECT_EQ(1, back.colours.Count());
}

TEST_F(ObjectFileTest, SavingReplacesTheFileOnlyWhenComplete) {
    Rainbows3D r3d(nullptr);
    // An empty slot and slot 4096 both return 0, and neither creates the file.
    EXPECT_EQ(0, r3d.SaveObject("none.kmo", 4));  // nothing to write
    EXPECT_EQ(0, r3d.SaveObject("none.kmo", 4096));
    EXPECT_FALSE(mesh_test::ReadBytes("none.kmo").size());
    // A model slot saves its first sub-mesh only.
    ObjectSlot& slot = r3d.objectSlots[4];
    slot.subMeshes.resize(2);
    MakeAnimatedMesh(slot.subMeshes[0]);
    slot.subMeshes[1].colours.Append(1);
    // keep.kmo starts out holding "old", so the later read shows it was rewritten in full.
    WriteBytes("keep.kmo", "old");
    // A path inside a folder that does not exist returns 0.
    EXPECT_EQ(0, r3d.SaveObject("missing-folder/x.kmo", 4));
    EXPECT_EQ(1, r3d.SaveObject("keep.kmo", 4));
    MeshObjectX back;
    ASSERT_TRUE(ReadKmoFile(back, "keep.kmo"));
    EXPECT_EQ(2, back.frames.Count());
    // Two frames and two colours are the first sub-mesh's; the second sub-mesh has only one
    // colour.
    EXPECT_EQ(2, back.colours.Count());
}

// Each refused file leaves the mesh empty and exactly these log lines.
TEST_F(ObjectFileTest, RefusedFilesAndTheirLogLines) {
    MeshObjectX good;
    MakeAnimatedMesh(good);
    ASSERT_TRUE(WriteKmoFile(good, "good.kmo"));
    const std::string valid = ReadBytes("good.kmo");
    // 24 + 2 × 4 + 5 × 8 = 72. vertex0 = 100 and frame1 = 72 + 28 + 25 = 125. In a vertex record,
    // byte 3 is the normal index and byte 4 the colour index.
    const size_t frame0 = 24 + 2 * 4 + 5 * 8;   // first frame record
    const size_t vertex0 = frame0 + 28;          // its first vertex record
    const size_t frame1 = frame0 + 28 + 5 * 5;

    // A refusal logs a message line followed by the file name.
    const std::vector<std::string> readError{"# read error", "f.kmo"};
    const std::vector<std::string> versionError{"Wrong .kmo version.", "# read error", "f.kmo"};
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> log;
    } cases[] = {
        {"version 1.03", WithDouble(valid, 4, 1.03), versionError},
        {"version 1.01", WithDouble(valid, 4, 1.01), versionError},
        {"cut inside the version", valid.substr(0, 10), versionError},
        {"cut inside the header counts", valid.substr(0, 18), readError},
        {"cut inside a vertex record", valid.substr(0, vertex0 + 7), readError},
        {"cut inside a frame header", valid.substr(0, frame1 + 9), readError},
        {"neither form", "hello world", readError},
        {"shorter than the magic", "KM", readError},
        {"huge frame count", WithWord(valid.substr(0, 24), 12, 0x7FFFFFFF), readError},
        {"huge colour count", WithWord(valid, 16, 0x40000000), readError},
        {"huge uv count", WithWord(valid, 20, 0x7FFFFFFF), readError},
        {"huge vertex count", WithWord(valid, frame0, 0x7FFFFFFF), readError},
        {"colour index past the table", WithByte(valid, vertex0 + 5 + 4, 2), readError},
        {"normal index past the table", WithByte(valid, vertex0 + 5 + 3, 162), readError},
        {"fewer uv pairs than positions", WithWord(valid, 20, 4), readError},
        {"frames of unequal length", WithWord(valid, frame1, 4), readError},
        {"marker moved in frame 1", WithByte(WithByte(valid, frame1 + 28 + 4, 1), frame1 + 28 + 9, 0), readError},
    };
    for (const Case& c : cases) {
        WriteBytes("f.kmo", c.bytes);
        LogLines().clear();
        MeshObjectX mesh;
        // The mesh starts out non-empty, so the zero counts checked below show that a refusal
        // empties the mesh rather than merely leaving it untouched.
        mesh.colours.Append(1);
        EXPECT_FALSE(ReadKmoFile(mesh, "f.kmo")) << c.name;
        EXPECT_EQ(c.log, LogLines()) << c.name;
        EXPECT_EQ(0, mesh.frames.Count()) << c.name;
        EXPECT_EQ(0, mesh.colours.Count()) << c.name;
        EXPECT_EQ(0, mesh.uCoords.Count()) << c.name;
    }
}

TEST_F(ObjectFileTest, MissingFileLogsNothing) {
    MeshObjectX mesh;
    // Both a missing file and a 2000-character name return false without writing any log line.
    EXPECT_FALSE(ReadKmoFile(mesh, "nothing.kmo"));
    EXPECT_FALSE(ReadKmoFile(mesh, std::string(2000, 'a').c_str()));
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(ObjectFileTest, NegativeCountsHoldNothing) {
    std::string bytes = Header(1.02);
    // Frame, colour and uv counts are all negative as int32; they read as zero entries and the
    // file is accepted.
    bytes += Word(0xFFFFFFFFu) + Word(0x80000000u) + Word(0xFFFFFFF0u);
    WriteBytes("neg.kmo", bytes);
    MeshObjectX mesh;
    EXPECT_TRUE(ReadKmoFile(mesh, "neg.kmo"));
    EXPECT_EQ(0, mesh.frames.Count());
    EXPECT_EQ(0, mesh.colours.Count());
}

// ----- the text form -----

const char* kQuadText =
    "# a quad in two poses\n"
    "\n"
    "KMOA 1.1\n"
    "4  0 0  1 0  1 1  0 1\n"
    "1\n"
    "255 128 0  4  0 0  1 1  2 2  3 3   # one polygon, four corners\n"
    "2\n"
    "4  0 0 0 0 0 1   2 0 0 0 0 1   2 2 0 0 0 1   0 2 0 0 0 1\n"
    "4  0 0 1 0 0 1   2 0 1 0 0 1   2 2 1 0 0 1   0 2 1 0 0 1\n";

// One polygon of four corners turns into a fan in each frame: a marker vertex followed by the four
// corners, five packed vertices in all.
TEST_F(ObjectFileTest, TextFileBecomesFansInEveryFrame) {
    WriteBytes("quad.txt", kQuadText);
    MeshObjectX mesh;
    ASSERT_TRUE(ReadKmoFile(mesh, "quad.txt"));
    ASSERT_EQ(2, mesh.frames.Count());
    for (int f = 0; f < 2; ++f) {
        ASSERT_EQ(5, mesh.frames[f].packedVertices.Count());
        EXPECT_EQ(kFanMarker, mesh.colours[mesh.frames[f].packedVertices[0].colourIndex]);
        // The polygon's colour 255 128 0 is stored with red in the low byte: 0x000080FF.
        EXPECT_EQ(0x000080FFu, mesh.colours[mesh.frames[f].packedVertices[1].colourIndex]);
        EXPECT_EQ(5, mesh.frames[f].packedVertices[2].normalIndex);
        // No build storage remains reserved in a frame once the read has finished.
        EXPECT_EQ(0, mesh.frames[f].buildVertices.Capacity());
    }
    EXPECT_EQ(0, mesh.normalsValid);
    mesh.BuildRenderData();
    const GrowArray<MeshVertex>& list = mesh.frames[1].renderVertices;
    // A four-corner fan renders as two triangles, which is six vertices.
    ASSERT_EQ(6, list.Count());
    EXPECT_FLOAT_EQ(1.0f, list[0].position[2]);
    EXPECT_NEAR(2.0f, list[2].position[0], 2.0 / 255);  // packing truncates
    // list[2] is the third corner of the first triangle: vertex 2 at (2, 2, 1) with uv pair 2,
    // which is (1, 1). The v of 1 in the file comes out here as -1.
    EXPECT_FLOAT_EQ(1.0f, list[2].u);
    EXPECT_FLOAT_EQ(-1.0f, list[2].v);
    // Each colour channel is scaled from 0..255 into 0..1.
    EXPECT_FLOAT_EQ(128.0f / 255.0f, list[0].green);
    EXPECT_TRUE(LogLines().empty());
}

// A corner's vertex number must name a vertex of every frame, however the
// frames' lengths are ordered.
TEST_F(ObjectFileTest, TextVertexNumbersMustNameAVertexOfEveryFrame) {
    struct Case {
        const char* text;
        bool accepted;
    } cases[] = {
        {"KMOA 1.0 0 1 0 0 0 3 0 0 1 0 2 0  2 3 0 0 0 1 0 0 0 1 0 3 0 0 0 1 0 0 0 1 0", true},
        {"KMOA 1.0 0 1 0 0 0 3 0 0 1 0 2 0  2 3 0 0 0 1 0 0 0 1 0 2 0 0 0 1 0 0", false},   // short last frame
        {"KMOA 1.0 0 1 0 0 0 3 0 0 1 0 2 0  3 2 0 0 0 1 0 0 3 0 0 0 1 0 0 0 1 0 3 0 0 0 1 0 0 0 1 0", false},
        {"KMOA 1.0 0 1 0 0 0 3 0 0 1 0 -1 0  1 3 0 0 0 1 0 0 0 1 0", false},              // negative
        {"KMOA 1.0 0 1 0 0 0 3 0 0 1 0 2 0  0", true},                                       // no frames
    };
    for (const Case& c : cases) {
        WriteBytes("t.txt", c.text);
        MeshObjectX mesh;
        // Each case is read on its own; only the accepted flag is checked.
        EXPECT_EQ(c.accepted, ReadKmoFile(mesh, "t.txt")) << c.text;
    }
}

// Files far larger than an object may be are refused before the object is
// built: one polygon of many corners in many frames (checking each corner in
// each frame would take minutes here), and countless empty frames in either
// form, which now count toward the size limit.
TEST_F(ObjectFileTest, OversizedObjectsAreRefusedBeforeTheyAreBuilt) {
    // Every one of the 120000 frames would hold a fan of all 120000 corners, about 1.44e10 corner
    // checks, so the size must be refused before any corner is checked.
    const size_t wide = 120000;
    std::string corners = "KMOA 1.0 0 1 0 0 0 " + std::to_string(wide) + " ";
    for (size_t i = 0; i < wide; ++i) corners += "0 0 ";
    corners += std::to_string(wide) + " ";
    for (size_t i = 0; i < wide; ++i) corners += "1 0 0 0 ";
    // One empty frame more than kMaxObjectPositions, which shows that frames without vertices
    // still count toward the limit.
    const int32_t tooMany = static_cast<int32_t>(kMaxObjectPositions) + 1;
    std::string emptyFrames = "KMOA 1.0 0 0 " + std::to_string(tooMany) + " ";
    for (int32_t i = 0; i < tooMany; ++i) emptyFrames += "0 ";
    // The text content is written under a .kmo name; the reader decides the form from the content,
    // as the "neither form" case also relies on.
    const std::vector<std::string> readError{"# read error", "f.kmo"};
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {{"one wide polygon, many frames", corners}, {"empty text frames", emptyFrames}};
    for (const Case& c : cases) {
        WriteBytes("f.kmo", c.bytes);
        LogLines().clear();
        MeshObjectX mesh;
        EXPECT_FALSE(ReadKmoFile(mesh, "f.kmo")) << c.name;
        EXPECT_EQ(readError, LogLines()) << c.name;
        EXPECT_EQ(0, mesh.frames.Count()) << c.name;
    }

    // A binary header announcing more empty frames than the limit, over a
    // file long enough to hold them (sparse: only the header is written).
    WriteBytes("f.kmo", Header(1.02) + Word(static_cast<uint32_t>(tooMany)) + Word(0) + Word(0));
    // truncate extends the file to 24 + 28 bytes for each announced frame without writing them, so
    // the byte count passes and the refusal comes from allocation instead, logged as "# malloc
    // error" and not "# read error".
    ASSERT_EQ(0, truncate("f.kmo", static_cast<off_t>(24 + 28 * static_cast<int64_t>(tooMany))));
    LogLines().clear();
    MeshObjectX mesh;
    EXPECT_FALSE(ReadKmoFile(mesh, "f.kmo"));
    EXPECT_EQ((std::vector<std::string>{"# malloc error", "f.kmo"}), LogLines());
}

// A frame may announce as many vertices as bytes remain; those the file does
// not hold read as zeros, and the triangle takes the ones it names.
TEST_F(ObjectFileTest, AFrameLongerThanItsFileReadsZeros) {
    const size_t padding = 300000;
    // One frame announcing 300000 vertices, of which only (5, 5, 5) and (6, 6, 6) are present; the
    // padding gives the file enough bytes to cover that count.
    std::string text = "KMOA 1.0 0 1 0 0 0 3 0 0 1 0 2 0 1 " + std::to_string(padding) + " 5 5 5 6 6 6";
    text += std::string(padding, ' ');
    WriteBytes("long.txt", text);
    MeshObjectX mesh;
    ASSERT_TRUE(ReadKmoFile(mesh, "long.txt"));
    mesh.BuildRenderData();
    const GrowArray<MeshVertex>& list = mesh.frames[0].renderVertices;
    ASSERT_EQ(3, list.Count());
    // Corners 0, 1 and 2 name the two vertices that are given and one that reads as zeros; the
    // 6/255 tolerance allows for packing.
    const float expected[3] = {5, 6, 0};
    for (int k = 0; k < 3; ++k)
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(expected[k], list[k].position[a], 6.0 / 255) << k;
}

// The head may follow whitespace and comments. KMOA must match in case and be followed by a
// separator, and a # counts as one. Versions 1.0 and 1.1 are accepted, while 1.2, nan, an empty
// file and a comment-only file are refused.
TEST_F(ObjectFileTest, TextHeadAndVersion) {
    struct Case {
        const char* text;
        bool accepted;
    } cases[] = {
        {"KMOA 1.0 0 0 0", true},
        {"  \r\n\t# comment\n#another\nKMOA 1.1 0 0 0", true},
        {"kmoa 1.0 0 0 0", false},
        {"KMOAx 1.0 0 0 0", false},
        {"KMOA 1.2 0 0 0", false},
        {"KMOA nan 0 0 0", false},
        {"", false},
        {"  # only a comment\n\n", false},
        {"KMOA#joined comment\n1.0", true},
    };
    for (const Case& c : cases) {
        WriteBytes("t.txt", c.text);
        KmoaDocument document;
        EXPECT_EQ(c.accepted, ReadKmoaFile(document, "t.txt")) << c.text;
    }
}

// Reads tokens straight from a buffer through KmoaInput.
TEST_F(ObjectFileTest, TextTokens) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<float> values;
    } cases[] = {
        {"number joined to a comment", "12#c 99\n 7", {12, 7, 0}},
        {"atof reads the start", "12abc abc -3.5", {12, 0, -3.5f}},
        {"comment past 512 bytes", "#" + std::string(520, 'a') + " 5\n7", {0, 5, 7}},
        {"comment ending the file", "4 # no line feed", {4, 0}},
        {"over-long token", std::string(2000, '1') + " 8", {INFINITY, 8, 0}},
    };
    for (const Case& c : cases) {
        KmoaDocument document;
        KmoaInput input{c.text.data(), c.text.size(), 0};
        for (float expected : c.values) EXPECT_FLOAT_EQ(expected, ReadKmoaToken(document, input)) << c.name;
        EXPECT_LE(document.token.size(), kKmoaTokenLimit);
    }
}

// Tokens missing at the end of a file read as 0, so a file that stops early can still be accepted.
TEST_F(ObjectFileTest, TextEdgeCases) {
    struct Case {
        const char* name;
        const char* text;
        bool read;
        int frames;
        uint32_t colour;
    } cases[] = {
        {"stops after the polygons", "KMOA 1.0 0 1 255 0 0 3 0 0 1 0 2 0", true, 0, 0},
        {"no pairs, uv index still present", "KMOA 1.0 0 1 256 0 0 3 0 5 1 5 2 5 1 3 0 0 0 1 0 0 0 1 0", true, 1, 0},
        {"truncated inside the last vertex", "KMOA 1.0 0 1 1 2 3 3 0 0 1 0 2 0 1 3 0 0 0 1 0 0 0 1", true, 1, 0x030201},
        {"vertex index past the frame", "KMOA 1.0 0 1 0 0 0 3 0 0 1 0 3 0 1 3 0 0 0 1 0 0 0 1 0", false, 0, 0},
        {"negative vertex index", "KMOA 1.0 0 1 0 0 0 3 0 0 -1 0 2 0 1 3 0 0 0 1 0 0 0 1 0", false, 0, 0},
        {"uv index past the pairs", "KMOA 1.0 1 0 0 1 0 0 0 3 0 0 1 1 2 0 1 3 0 0 0 1 0 0 0 1 0", false, 0, 0},
        {"huge pair count", "KMOA 1.0 1000000000 0 0", false, 0, 0},
        {"huge corner count", "KMOA 1.0 0 1 0 0 0 2000000000 0 0", false, 0, 0},
        {"huge frame count", "KMOA 1.0 0 0 2000000000", false, 0, 0},
        {"count beyond the integers holds nothing", "KMOA 1.0 0 0 1e30", true, 0, 0},
    };
    for (const Case& c : cases) {
        WriteBytes("e.txt", c.text);
        LogLines().clear();
        MeshObjectX mesh;
        EXPECT_EQ(c.read, ReadKmoFile(mesh, "e.txt")) << c.name;
        EXPECT_EQ(c.frames, mesh.frames.Count()) << c.name;
        if (c.frames > 0) {
            // colours[1] holds the first polygon's colour.
            EXPECT_EQ(c.colour, mesh.colours[1]) << c.name;
        }
        if (!c.read) {
            EXPECT_EQ((std::vector<std::string>{"# read error", "e.txt"}), LogLines()) << c.name;
        }
    }
}

}  // namespace
