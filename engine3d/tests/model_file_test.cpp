// Loading object slots: binary and text object files, model files with their
// textures and sub-meshes, and the load and save commands.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine3d/gpu_hooks.h"
#include "engine3d/kmo_file.h"
#include "engine3d/object_commands.h"
#include "engine3d/rainbows3d.h"
#include "engine3d/tests/kmo_bytes.h"
#include "engine3d/tests/mesh_test_support.h"
#include "media/picture_save.h"
#include "media/rgba_image.h"
#include "runtime/engine_state.h"

namespace {

using mesh_test::LogLines;
using mesh_test::WriteBytes;

// Widths of the images handed to the upload hook, in order, so tests see which pictures were
// uploaded and at what size.
std::vector<uint32_t> uploadedWidths;
// FakeUpload returns ++nextTexture, so names run 1, 2, 3 from each SetUp; the expected name lists
// rely on that.
uint32_t nextTexture = 0;
std::vector<uint32_t> releasedTextures;

uint32_t FakeUpload(const RgbaImage& image) {
    uploadedWidths.push_back(static_cast<uint32_t>(image.width));
    return ++nextTexture;
}

// Appends all count names from the array in call order, so a test sees every release batch as one
// flat list.
void FakeRelease(int32_t count, const uint32_t* names) {
    releasedTextures.insert(releasedTextures.end(), names, names + count);
}

// A 2 x 1 24-bit BMP.
std::string TinyBmp() {
    using kmo_bytes::Word;
    std::string b = "BM" + Word(62) + Word(0) + Word(54);
    b += Word(40) + Word(2) + Word(1) + std::string("\x01\x00\x18\x00", 4) + Word(0) + Word(8) + Word(0) +
         Word(0) + Word(0) + Word(0);
    b += std::string("\x10\x20\x30\x40\x50\x60\x00\x00", 8);
    return b;
}

// Installs the fake upload and release hooks on top of FolderTest's fresh folder and captured log;
// TearDown resets the hooks before the base removes the log sink.
class ModelFileTest : public mesh_test::FolderTest {
protected:
    void SetUp() override {
        FolderTest::SetUp();
        uploadedWidths.clear();
        releasedTextures.clear();
        nextTexture = 0;
        meshGpuHooks.uploadModelTexture = FakeUpload;
        meshGpuHooks.releaseTextures = FakeRelease;
    }
    void TearDown() override {
        // Assigning a default-constructed MeshGpuHooks resets every hook at once, including any
        // this fixture did not set.
        meshGpuHooks = MeshGpuHooks();
        FolderTest::TearDown();
    }
    // A strip object of four vertices saved as name.
    void SaveStrip(const char* name) {
        // A separate Rainbows3D builds and saves the strip, so r3d's slots stay untouched until a
        // test loads the file.
        Rainbows3D builder(nullptr);
        builder.NewObject(0, 1);
        // i % 2 and i / 2 give corners (0,0), (1,0), (0,1), (1,1) in strip order: one unit square
        // as two triangles.
        for (int i = 0; i < 4; ++i) builder.AddObjectVertex(static_cast<float>(i % 2), static_cast<float>(i / 2), 0, 0, 0, 0xFFFFFF);
        builder.FinishObject();
        // SaveObject answers 1 on success; an ASSERT in a helper only returns from the helper, so
        // the calling test goes on.
        ASSERT_EQ(1, builder.SaveObject(name, 0));
    }
    Rainbows3D r3d{nullptr};
};

TEST_F(ModelFileTest, ModelWithTwoPicturesAndOneObject) {
    const uint8_t pixels[4 * 3] = {};
    ASSERT_EQ(1, WritePngFile("a.png", pixels, 3, 1));
    WriteBytes("b.bmp", TinyBmp());
    SaveStrip("body.kmo");
    WriteBytes("m.kmw",
               ";KMW model\n[textures]\ncount = 2\n1 = a.png\n2 = b.bmp\n"
               "[objects]\ncount = 1\n1 = body.kmo\n1ta = 2\n1tb = -1\n");
    EXPECT_EQ(1, r3d.LoadObject("m.kmw", 12));
    const ObjectSlot& slot = r3d.objectSlots[12];
    EXPECT_EQ(1, slot.valid);
    EXPECT_EQ(1, slot.isModel);
    ASSERT_EQ(2, slot.textureIds.Count());
    EXPECT_EQ(1u, slot.textureIds[0]);
    EXPECT_EQ(2u, slot.textureIds[1]);
    // a.png was written 3 pixels wide and TinyBmp is 2 wide, so the widths show both files
    // uploaded in list order at full size.
    EXPECT_EQ((std::vector<uint32_t>{3, 2}), uploadedWidths);  // pictures in order, whole
    ASSERT_EQ(1u, slot.subMeshes.size());
    // The file's 1ta = 2 is stored as 1, a number one lower than the file gives, while 1tb = -1
    // stays -1.
    EXPECT_EQ(1, slot.subMeshes[0].textureA);
    EXPECT_EQ(-1, slot.subMeshes[0].textureB);
    // The four-vertex strip becomes two separate triangles: 2 x 3 = 6 render vertices.
    EXPECT_EQ(6, slot.subMeshes[0].frames[0].renderVertices.Count());
    // The load builds bounds; a square from (0,0) to (1,1) has a diagonal of about 1.414, so no
    // sphere of radius 0.5 or less holds it.
    EXPECT_GT(slot.subMeshes[0].frames[0].radius, 0.5f);

    // Loading it again replaces the first set of textures.
    EXPECT_EQ(1, r3d.LoadObject("m.kmw", 12));
    // The second load releases names 1 and 2 from the first load and uploads 3 and 4 in their
    // place.
    EXPECT_EQ((std::vector<uint32_t>{1, 2}), releasedTextures);
    EXPECT_EQ(2, slot.textureIds.Count());
    // A binary object file loaded over the model drops its textures.
    EXPECT_EQ(1, r3d.LoadObject("body.kmo", 12));
    // Loading a binary object then releases 3 and 4, so each of the four names has been released
    // exactly once.
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4}), releasedTextures);
    EXPECT_EQ(0, slot.isModel);
    EXPECT_EQ(1u, slot.subMeshes.size());
    EXPECT_EQ(0, slot.textureIds.Count());
}

// Traced cases with two textures: 1 stores 0, 2.9 truncates to 2 and stores 1, 0 and an absent
// line store 0, -4 is kept, 3 past the count stores -1, and a value past int32 stores INT32_MIN.
TEST_F(ModelFileTest, TextureNumbers) {
    struct Case {
        const char* line;
        int32_t stored;
    } cases[] = {{"1ta = 1\n", 0}, {"1ta = 0\n", 0}, {"", 0}, {"1ta = 2.9\n", 1},
                 {"1ta = -4\n", -4}, {"1ta = 3\n", -1}, {"1ta = 99999999999\n", INT32_MIN}};  // beyond the integers: no texture
    for (const Case& c : cases) {
        WriteBytes("t.kmw", std::string(";KMW\n[textures]\ncount=2\n[objects]\ncount=1\n") + c.line);
        // Object 1 has no file line, so its sub-mesh has no frames, yet the load answers 1.
        EXPECT_EQ(1, r3d.LoadObject("t.kmw", 0)) << c.line;
        ASSERT_EQ(1u, r3d.objectSlots[0].subMeshes.size());
        EXPECT_EQ(c.stored, r3d.objectSlots[0].subMeshes[0].textureA) << c.line;
        // Two texture entries exist although no picture names are given: the list follows the
        // count.
        EXPECT_EQ(2, r3d.objectSlots[0].textureIds.Count());
    }
}

TEST_F(ModelFileTest, MissingPartsNeverFailTheModel) {
    WriteBytes("bad.kmo", "neither form");
    WriteBytes("n.kmw", ";KMW\n[textures]\ncount = 1\n1 = nothing.png\n[objects]\ncount = 2\n1 = bad.kmo\n");
    // A missing picture and an unreadable object still give answer 1: the picture's name is 0, the
    // bad and the unnamed object become frameless sub-meshes, and the log holds only the bad
    // object's read error.
    EXPECT_EQ(1, r3d.LoadObject("n.kmw", 1));
    const ObjectSlot& slot = r3d.objectSlots[1];
    EXPECT_EQ(1, slot.valid);
    ASSERT_EQ(1, slot.textureIds.Count());
    EXPECT_EQ(0u, slot.textureIds[0]);
    EXPECT_EQ(2u, slot.subMeshes.size());
    EXPECT_EQ(0, slot.subMeshes[0].frames.Count());
    EXPECT_EQ((std::vector<std::string>{"# read error", "bad.kmo"}), LogLines());

    // A negative texture count gives no textures, and with no [objects] section the model is valid
    // with zero sub-meshes.
    WriteBytes("o.kmw", ";KMW\n[textures]\ncount = -3\n");
    EXPECT_EQ(1, r3d.LoadObject("o.kmw", 1));
    EXPECT_EQ(1, slot.valid);
    EXPECT_TRUE(slot.subMeshes.empty());
    EXPECT_EQ(0, slot.textureIds.Count());

    LogLines().clear();
    // A count of 2,000,000,000 is cut to 4096 sub-meshes and logged as a malloc error with the
    // model's name; the load still answers 1.
    WriteBytes("h.kmw", ";KMW\n[objects]\ncount = 2000000000\n");
    EXPECT_EQ(1, r3d.LoadObject("h.kmw", 1));
    EXPECT_EQ(4096u, slot.subMeshes.size());
    EXPECT_EQ((std::vector<std::string>{"# malloc error", "h.kmw"}), LogLines());
}

// Object names in a model resolve from the model's folder: models/m.kmw finds models/x.kmo, while
// top.kmw finds no x.kmo until one is saved beside it.
TEST_F(ModelFileTest, NamesAreRelativeToTheModelFolder) {
    ASSERT_EQ(0, mkdir("models", 0700));
    SaveStrip("models/x.kmo");
    WriteBytes("models/m.kmw", ";KMW\n[objects]\ncount = 1\n1 = x.kmo\n");
    EXPECT_EQ(1, r3d.LoadObject("models/m.kmw", 2));
    EXPECT_EQ(1, r3d.objectSlots[2].subMeshes[0].frames.Count());

    WriteBytes("top.kmw", ";KMW\n[objects]\ncount = 1\n1 = x.kmo\n");
    EXPECT_EQ(1, r3d.LoadObject("top.kmw", 2));
    EXPECT_EQ(0, r3d.objectSlots[2].subMeshes[0].frames.Count());  // no x.kmo here
    SaveStrip("x.kmo");
    EXPECT_EQ(1, r3d.LoadObject("top.kmw", 2));
    EXPECT_EQ(1, r3d.objectSlots[2].subMeshes[0].frames.Count());
}

// Each case marks slot 3 valid first; every file that yields nothing answers 0, clears valid and
// isModel, and leaves exactly one sub-mesh.
TEST_F(ModelFileTest, ObjectFilesThatHoldNothingLeaveTheSlotInvalid) {
    MeshObjectX empty;
    ASSERT_TRUE(WriteKmoFile(empty, "noframes.kmo"));
    struct Case {
        const char* file;
        const char* bytes;
    } cases[] = {{"noframes.kmo", nullptr},
                 {"poly.txt", "KMOA 1.0 0 1 0 0 0 3 0 0 1 0 2 0"},
                 {"short", "K"},
                 {"missing.kmo", nullptr}};
    for (const Case& c : cases) {
        if (c.bytes) WriteBytes(c.file, c.bytes);
        r3d.objectSlots[3].valid = 1;
        EXPECT_EQ(0, r3d.LoadObject(c.file, 3)) << c.file;
        EXPECT_EQ(0, r3d.objectSlots[3].valid) << c.file;
        EXPECT_EQ(0, r3d.objectSlots[3].isModel) << c.file;
        EXPECT_EQ(1u, r3d.objectSlots[3].subMeshes.size()) << c.file;
    }
    EXPECT_EQ(0, r3d.LoadObject("noframes.kmo", 4096));
}

// Loading into slot 6 while it is being built ends the build (currentBuildSlot -1), so the later
// vertex and FinishObject leave the loaded empty model alone.
TEST_F(ModelFileTest, LoadingTheSlotBeingBuiltEndsTheBuild) {
    WriteBytes("h.kmw", ";KMW\n");
    r3d.NewObject(6, 1);
    EXPECT_EQ(1, r3d.LoadObject("h.kmw", 6));
    EXPECT_EQ(-1, currentBuildSlot);
    r3d.AddObjectVertex(1, 2, 3, 0, 0, 0);
    r3d.FinishObject();
    EXPECT_TRUE(r3d.objectSlots[6].subMeshes.empty());
    EXPECT_EQ(1, r3d.objectSlots[6].isModel);
}

TEST_F(ModelFileTest, LoadAndSaveCommands) {
    engine.rainbows3D = &r3d;
    SaveStrip("cube.kmo");
    StrVal name("cube.kmo");
    // The slot number arrives as a double; 8.7 selects slot 8, so it is truncated.
    EXPECT_EQ(1.0, LoadObject(name, 8.7));
    EXPECT_STREQ("cube.kmo", StrValCStr(name));
    EXPECT_EQ(1, r3d.objectSlots[8].valid);

    // A name found nowhere answers 0 and leaves the slot as it was.
    StrVal missing("gone.kmo");
    EXPECT_EQ(0.0, LoadObject(missing, 8));
    EXPECT_EQ(1, r3d.objectSlots[8].valid);
    // A 1500-character name answers 0 and the StrVal keeps its full length.
    StrVal tooLong(std::string(1500, 'a').c_str());
    EXPECT_EQ(0.0, LoadObject(tooLong, 8));
    EXPECT_EQ(1500, StrValLength(tooLong));

    StrVal copy("copy.kmo");
    EXPECT_EQ(1.0, SaveObject(copy, 8));
    // Saving slot 8 reproduces cube.kmo byte for byte; slot 9 was never loaded, so saving it
    // answers 0.
    EXPECT_EQ(mesh_test::ReadBytes("cube.kmo"), mesh_test::ReadBytes("copy.kmo"));
    EXPECT_EQ(0.0, SaveObject(copy, 9));
    // engine.rainbows3D is global and is cleared so later tests do not reach this fixture's
    // object.
    engine.rainbows3D = nullptr;
}

}  // namespace
