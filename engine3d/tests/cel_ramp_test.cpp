// The cel ramp: texture sizes, texel rows, replacing the ramp and the command
// that turns numbers into ramp bytes.
#include <gtest/gtest.h>

#include <vector>

#include "engine3d/cel_shading.h"
#include "engine3d/effect_commands.h"
#include "engine3d/gpu_hooks.h"
#include "engine3d/mesh.h"
#include "engine3d/rainbows3d.h"
#include "runtime/engine_state.h"
#include "runtime/errors.h"

namespace {

// Fields are int so that gtest prints failing channels as numbers instead of characters.
struct Texel {
    int r, g, b, a;
};

// Texels are stored row after row, four RGBA bytes each; the size_t cast keeps the offset from
// overflowing int on large textures.
Texel TexelAt(const std::vector<uint8_t>& pixels, int32_t width, int32_t x, int32_t row) {
    const uint8_t* p = pixels.data() + (static_cast<size_t>(row) * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Sizes the texel buffer with the same width and row functions the engine uses and hands both back
// through the references, so checks can index the result without repeating the sizing rules.
std::vector<uint8_t> Fill(const std::vector<uint8_t>& ramp, const std::vector<uint32_t>& colours, int32_t& width,
                          int32_t& rows) {
    width = CelRampWidth(static_cast<int32_t>(ramp.size()));
    rows = CelRampRows(static_cast<int32_t>(colours.size()));
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * rows * 4);
    FillCelRampTexels(ramp.data(), static_cast<int32_t>(ramp.size()), colours.data(),
                      static_cast<int32_t>(colours.size()), width, rows, pixels.data());
    return pixels;
}

TEST(CelRampSize, WidthFollowsTheRampLength) {
    const struct {
        int32_t length, width;
    } cases[] = {{1, 64}, {16, 64}, {17, 128}, {32, 128}, {33, 256}, {64, 256}, {65, 512}, {128, 512},
                 {200, 512}, {100000, 512}, {0x40000000, 512}};
    // Width doubles from 64 at each power of two above 16 ramp bytes and stops at 512, so 17 bytes
    // already need 128 texels and any length past 64 gets 512.
    for (const auto& c : cases) EXPECT_EQ(CelRampWidth(c.length), c.width) << c.length;
}

TEST(CelRampSize, RowsArePowersOfTwoUpToTheReachableColourRows) {
    const struct {
        int32_t colours, rows;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {128, 128}, {129, 256}, {256, 256}, {257, 256}, {40000, 256}};
    // Rows are the colour count rounded up to a power of two, at least 1 for an empty list and at
    // most 256, so 3 colours take 4 rows and 257 are cut to 256.
    for (const auto& c : cases) EXPECT_EQ(CelRampRows(c.colours), c.rows) << c.colours;
}

TEST(CelRampTexels, DefaultRampBandsEveryRowAndRepeatsEntryZero) {
    const std::vector<uint8_t> ramp(kDefaultCelRamp, kDefaultCelRamp + kDefaultCelRampLength);
    // 0x0000FF fills row 1 with red only, so the low byte of a colour is its red channel.
    const std::vector<uint32_t> colours = {0xFFFFFF, 0x0000FF, 0x00FF00};
    int32_t width = 0, rows = 0;
    const std::vector<uint8_t> pixels = Fill(ramp, colours, width, rows);
    ASSERT_EQ(width, 64);
    ASSERT_EQ(rows, 4);
    // Texel bands of the default ramp at 4 texels a byte.
    const struct {
        int32_t from, to, level;
    } bands[] = {{0, 3, 100}, {4, 27, 160}, {28, 31, 207}, {32, 63, 255}};
    for (const auto& band : bands) {
        for (int32_t x = band.from; x <= band.to; ++x) {
            const Texel white = TexelAt(pixels, width, x, 0);
            EXPECT_EQ(white.r, band.level) << x;
            EXPECT_EQ(white.b, band.level) << x;
            const Texel red = TexelAt(pixels, width, x, 1);
            EXPECT_EQ(red.r, band.level) << x;
            EXPECT_EQ(red.g, 0) << x;
            // Row 3 lies past the three colours and carries the white of entry 0 at full alpha.
            const Texel repeat = TexelAt(pixels, width, x, 3);
            EXPECT_EQ(repeat.g, band.level) << x;
            EXPECT_EQ(repeat.a, 255) << x;
        }
    }
}

TEST(CelRampTexels, ColourScaledByRampValueAndMarkersGrey) {
    // Red 64, green 128, blue 255, then a run marker.
    const std::vector<uint32_t> colours = {0xFF8040, kFirstNonColour, kListMarker};
    int32_t width = 0, rows = 0;
    // With two ramp bytes spread over 64 texels, texel 0 takes 160 and texel 63 takes 30; red 64
    // scaled by 160/255 is 40.16, seen as 40, and blue 255 gives 160 exactly.
    const std::vector<uint8_t> pixels = Fill({160, 30}, colours, width, rows);
    const Texel scaled = TexelAt(pixels, width, 0, 0);
    EXPECT_EQ(scaled.r, 40);
    EXPECT_EQ(scaled.g, 80);
    EXPECT_EQ(scaled.b, 160);
    EXPECT_EQ(scaled.a, 255);
    // Marker entries are not colours, so their rows hold the bare ramp value as grey.
    for (int32_t row : {1, 2}) {
        const Texel low = TexelAt(pixels, width, 0, row);
        const Texel high = TexelAt(pixels, width, 63, row);
        EXPECT_TRUE(low.r == 160 && low.g == 160 && low.b == 160 && low.a == 255) << row;
        EXPECT_TRUE(high.r == 30 && high.g == 30 && high.b == 30) << row;
    }
}

TEST(CelRampTexels, EachOfTwoHundredBytesCoversTwoOrThreeTexels) {
    std::vector<uint8_t> ramp(200);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i);
    int32_t width = 0, rows = 0;
    // 200 bytes exceed 64, so the width is 512, about 2.56 texels a byte; since ramp[i] is i, each
    // texel's red names the byte it came from, which must never fall as x rises and must cover
    // every byte two or three times.
    const std::vector<uint8_t> pixels = Fill(ramp, {0xFFFFFF}, width, rows);
    ASSERT_EQ(width, 512);
    std::vector<int> covered(ramp.size(), 0);
    int previous = -1;
    for (int32_t x = 0; x < width; ++x) {
        const int level = TexelAt(pixels, width, x, 0).r;
        EXPECT_GE(level, previous);
        previous = level;
        ++covered[static_cast<size_t>(level)];
    }
    for (size_t i = 0; i < covered.size(); ++i) EXPECT_TRUE(covered[i] == 2 || covered[i] == 3) << i;
}

// The GPU hooks are plain function pointers with no context, so the recorders write to these
// file-level lists, which the fixture clears before each test.
std::vector<uint32_t> released;
struct Upload {
    int32_t width, height;
    uint8_t firstTexel;
};
std::vector<Upload> uploads;
uint32_t nextName = 0;

// Only the cel texture name is kept; the other two names are ignored.
void RecordRelease(uint32_t, uint32_t, uint32_t celTexture) { released.push_back(celTexture); }
uint32_t RecordUpload(int32_t width, int32_t height, const uint8_t* rgba) {
    uploads.push_back({width, height, rgba[0]});
    // Names start at 1 and rise, so a built mesh never holds 0.
    return ++nextName;
}

class CelRampState : public ::testing::Test {
protected:
    // The engine's hooks are saved and swapped for the recorders, and the global ramp is freed, so
    // each test starts from the default ramp with nothing recorded.
    void SetUp() override {
        saved = meshGpuHooks;
        meshGpuHooks.releaseMeshObjects = RecordRelease;
        meshGpuHooks.uploadCelTexture = RecordUpload;
        released.clear();
        uploads.clear();
        FreeCelRamp();
    }
    // Slots are emptied and the saved hooks put back, and the ramp is freed again so no ramp
    // reaches the next test.
    void TearDown() override {
        for (ObjectSlot& slot : e.objectSlots) slot.subMeshes.clear();
        meshGpuHooks = saved;
        FreeCelRamp();
    }
    // Adds a sub-mesh holding the given colours to one slot of the fixture's engine and returns it
    // for the cel calls.
    MeshObjectX& AddMesh(int32_t slot, std::vector<uint32_t> colours) {
        e.objectSlots[static_cast<size_t>(slot)].subMeshes.emplace_back();
        MeshObjectX& mesh = e.objectSlots[static_cast<size_t>(slot)].subMeshes.back();
        for (uint32_t c : colours) mesh.colours.Append(c);
        return mesh;
    }
    MeshGpuHooks saved;
    Rainbows3D e{nullptr};
};

TEST_F(CelRampState, FirstBuildUsesTheDefaultRampAndBuildsOnce) {
    MeshObjectX& mesh = AddMesh(0, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF});
    MakeCelRampTexture(mesh);
    // The second call uploads nothing because the mesh already holds a texture.
    MakeCelRampTexture(mesh);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].width, 64);
    EXPECT_EQ(uploads[0].height, 4);
    EXPECT_EQ(uploads[0].firstTexel, 100);
    // Three colours give four rows, so each colour row is a quarter of the texture height.
    EXPECT_FLOAT_EQ(mesh.celTexelStep, 0.25f);
    EXPECT_EQ(celRamp.Count(), kDefaultCelRampLength);
    EXPECT_NE(mesh.celTexture, 0u);
}

TEST_F(CelRampState, NewRampReleasesBuiltTexturesAnEmptyOneKeepsThem) {
    MeshObjectX& first = AddMesh(3, {0xFFFFFF});
    MeshObjectX& second = AddMesh(4095, {0xFFFFFF});
    MeshObjectX& unbuilt = AddMesh(7, {0xFFFFFF});
    MakeCelRampTexture(first);
    MakeCelRampTexture(second);
    const uint32_t names[2] = {first.celTexture, second.celTexture};

    // A null, empty ramp keeps the textures already built and releases nothing.
    SetCelRamp(e, nullptr, 0);
    EXPECT_TRUE(released.empty());
    EXPECT_EQ(first.celTexture, names[0]);
    MakeCelRampTexture(unbuilt);
    ASSERT_EQ(uploads.size(), 3u);
    EXPECT_EQ(uploads[2].width, 64);
    EXPECT_EQ(uploads[2].firstTexel, 255);  // single full step: unbanded

    const uint32_t unbuiltName = unbuilt.celTexture;
    const uint8_t ramp[3] = {10, 20, 30};
    SetCelRamp(e, ramp, 3);
    // Releases follow slot order, 3, 7 and 4095, not build order, and every mesh is reset to 0 so
    // its next build uses the new ramp.
    EXPECT_EQ(released, (std::vector<uint32_t>{names[0], unbuiltName, names[1]}));
    EXPECT_EQ(first.celTexture, 0u);
    EXPECT_EQ(second.celTexture, 0u);
    EXPECT_EQ(unbuilt.celTexture, 0u);
    MakeCelRampTexture(first);
    EXPECT_EQ(uploads.back().firstTexel, 10);
}

TEST_F(CelRampState, SettingARampWithoutObjectsReleasesNothing) {
    const uint8_t ramp[2] = {1, 2};
    SetCelRamp(e, ramp, 2);
    // With no objects there is nothing to release, yet the bytes are still copied into the global
    // ramp.
    EXPECT_TRUE(released.empty());
    ASSERT_EQ(celRamp.Count(), 2);
    EXPECT_EQ(celRamp[1], 2);
}

struct ProgramEnded {};
// Thrown by the program-end handler, so a command that ends the program hands control back to the
// test through an exception.
void ThrowOnEnd() { throw ProgramEnded{}; }

class CelRampCommand : public CelRampState {
protected:
    void SetUp() override {
        CelRampState::SetUp();
        // Commands reach the engine through engine.rainbows3D, so it points at the fixture's
        // instance, and the error code is cleared so each test sees only its own error.
        engine.rainbows3D = &e;
        SetProgramEndHandler(ThrowOnEnd);
        engine.errorCode = 0;
    }
    void TearDown() override {
        SetProgramEndHandler(nullptr);
        engine.rainbows3D = nullptr;
        CelRampState::TearDown();
    }
};

TEST_F(CelRampCommand, NumbersBecomeLowBytesOfTheScaledValue) {
    ValArray values;
    const double numbers[] = {0, 0.5, 1, 1.5, -0.5, 0.999};
    ValArrayDim(values, 6);
    for (int i = 0; i < 6; ++i) *ValArrayElement(values, i) = numbers[i];
    LoadCelRamp(values);
    // Each number is scaled by 255, cut toward zero, and only its low byte kept: 0.5 gives 127,
    // 1.5 gives 382 and so 126, -0.5 gives -127 and so 129, and 0.999 gives 254.
    const uint8_t expected[] = {0, 127, 255, 126, 129, 254};
    ASSERT_EQ(celRamp.Count(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(celRamp[i], expected[i]) << numbers[i];
}

TEST_F(CelRampCommand, EmptyArrayEndsTheProgramWithIndexError) {
    ValArray values;
    // A ValArray that was never dimensioned ends the program with kErrorIndex.
    EXPECT_THROW(LoadCelRamp(values), ProgramEnded);
    EXPECT_EQ(engine.errorCode, kErrorIndex);
}

}  // namespace
