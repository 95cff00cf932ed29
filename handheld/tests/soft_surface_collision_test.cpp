// Pixel-exact collisions of software pictures and the software blend: box
// edges, transparent pixels, pictures without pixels, cells outside the
// picture, and the blend routines' exact RGB565 arithmetic.
#include <gtest/gtest.h>

#include "handheld/renderer/soft_surface.h"
#include "handheld/tests/soft_test_support.h"
#include "handheld/display/handheld_video.h"
#include "media/rgba_image.h"

using namespace softtest;

namespace {

class SoftSurfaceCollision : public ::testing::Test {
protected:
    void SetUp() override {
        StartDisplay();
        RgbaImage image;
        MakeImage(image, 4, 4, std::vector<Rgba>(16, {0, 0, 255, 255}));
        opaque.UploadImageTexture(image, -1, nullptr);
        opaque2.UploadImageTexture(image, -1, nullptr);
        // A ring: opaque border, transparent 2 x 2 middle.
        std::vector<Rgba> ring(16, {255, 0, 0, 255});
        ring[5] = ring[6] = ring[9] = ring[10] = kClear;
        MakeImage(image, 4, 4, ring);
        ringA.UploadImageTexture(image, 0x8000FF, nullptr);
        ringB.UploadImageTexture(image, 0x8000FF, nullptr);
        // A dot: one opaque pixel at (1, 1).
        std::vector<Rgba> dot(16, kClear);
        dot[5] = {0, 255, 0, 255};
        MakeImage(image, 4, 4, dot);
        dotA.UploadImageTexture(image, 0x8000FF, nullptr);
    }

    void TearDown() override { EXPECT_EQ(BlitterFaults(), std::vector<std::string>()); }

    SoftSurface opaque, opaque2, ringA, ringB, dotA;
};

}  // namespace

TEST_F(SoftSurfaceCollision, WholeSurfaces) {
    struct Case {
        const SoftSurface* a;
        int32_t ax, ay;
        const SoftSurface* b;
        int32_t bx, by;
        uint8_t hit;
        const char* what;
    };
    const Case cases[] = {
        {&opaque, 0, 0, &opaque2, 4, 0, 1, "opaque boxes touching along an edge"},
        {&opaque, 0, 0, &opaque2, 5, 0, 0, "opaque boxes apart"},
        {&opaque, 0, 0, &opaque2, 0, 4, 1, "opaque boxes touching below"},
        {&ringA, 0, 0, &ringB, 4, 0, 0, "keyed boxes touching along an edge"},
        {&ringA, 0, 0, &ringB, 3, 3, 1, "keyed corners overlapping"},
        {&dotA, 0, 0, &ringB, 0, 0, 0, "dot inside the ring's hole"},
        {&dotA, 1, 1, &ringB, 0, 0, 0, "dot moved inside the hole"},
        {&dotA, 2, 2, &ringB, 0, 0, 1, "dot on the ring's corner"},
        {&opaque, 0, 0, &dotA, 1, 1, 1, "opaque over the dot"},
        {&opaque, 2, 2, &dotA, 0, 0, 0, "opaque beside the dot"},
        {&dotA, 0, 0, &opaque, 1, 1, 1, "dot on an opaque picture"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TestSurfaceCollision(*c.a, c.ax, c.ay, *c.b, c.bx, c.by), c.hit) << c.what;
    }
}

TEST_F(SoftSurfaceCollision, OpaqueWhiteDoesNotCountAgainstAKeyedPicture) {
    // An opaque picture's key is 0xFFFF, and B's key is compared whatever
    // B's keyed flag says: its white pixels show nothing to a keyed A.
    RgbaImage image;
    MakeImage(image, 4, 4, std::vector<Rgba>(16, kWhite));
    SoftSurface white;
    white.UploadImageTexture(image, -1, nullptr);
    EXPECT_EQ(TestSurfaceCollision(ringA, 0, 0, white, 0, 0), 0);
    EXPECT_EQ(TestSurfaceCollision(ringA, 0, 0, opaque, 0, 0), 1);
}

TEST_F(SoftSurfaceCollision, PicturesWithoutPixelsNeverShowAPixel) {
    SoftSurface missed;
    missed.GrabScreenRect(400, 0, 410, 10, 0);
    ASSERT_EQ(missed.pixels, nullptr);
    ASSERT_EQ(missed.width, 10);
    EXPECT_EQ(TestSurfaceCollision(ringA, 0, 0, missed, 0, 0), 0);
    EXPECT_EQ(TestSurfaceCollision(dotA, 0, 0, missed, 0, 0), 0);
    // Two unkeyed boxes: the boxes alone decide, no pixel is read.
    EXPECT_EQ(TestSurfaceCollision(opaque, 0, 0, missed, 2, 2), 1);
}

TEST_F(SoftSurfaceCollision, Cells) {
    // A strip of two 2 x 2 frames: frame 0 transparent, frame 1 opaque.
    RgbaImage image;
    MakeImage(image, 4, 2, {kClear, kClear, kWhite, kWhite, kClear, kClear, kWhite, kWhite});
    SoftSurface strip;
    strip.UploadImageTexture(image, 0x8000FF, nullptr);
    EXPECT_EQ(TestSurfaceCellCollision(strip, 0, 0, 2, 0, 2, 2, dotA, -1, -1, 0, 0, 4, 4), 1);
    EXPECT_EQ(TestSurfaceCellCollision(strip, 0, 0, 0, 0, 2, 2, dotA, -1, -1, 0, 0, 4, 4), 0);
    // The dot's cell at (1, 1) places its pixel at the given point.
    EXPECT_EQ(TestSurfaceCellCollision(dotA, 10, 10, 1, 1, 1, 1, opaque, 10, 10, 0, 0, 4, 4), 1);
    // A cell outside the picture (a negative or too large frame) shows
    // nothing, even where the memory around the picture holds pixels.
    SoftSurface before;
    before.UploadImageTexture(image, -1, nullptr);
    SoftSurface after;
    after.UploadImageTexture(image, 0x8000FF, nullptr);
    EXPECT_EQ(TestSurfaceCellCollision(after, 0, 0, -2, 0, 2, 2, opaque, 0, 0, 0, 0, 4, 4), 0);
    EXPECT_EQ(TestSurfaceCellCollision(after, 0, 0, 4, 0, 2, 2, opaque, 0, 0, 0, 0, 4, 4), 0);
    EXPECT_EQ(TestSurfaceCellCollision(after, 0, 0, 0, 2, 2, 2, opaque, 0, 0, 0, 0, 4, 4), 0);
    EXPECT_EQ(TestSurfaceCellCollision(opaque, 0, 0, 0, 0, 4, 4, after, 0, 0, 0, -2, 2, 2), 0);
}

TEST(SoftSurfaceBlend, LevelsAreClampedAndPickTheRoutine) {
    StartDisplay();
    struct Case {
        int32_t level;
        int32_t stored;
        PixelRoutine routine;
    };
    const Case cases[] = {
        {300, 255, BlendPixelAdditive},      {-1000, -255, BlendPixelTranslucent},
        {255, 255, BlendPixelAdditive},      {-255, -255, BlendPixelTranslucent},
        {-256, -255, BlendPixelTranslucent}, {1, 1, BlendPixelAdditive},
        {0, 0, StorePixel},                  {65536 + 5, 5, BlendPixelAdditive},  // taken as 16 bits
        {65536, 0, StorePixel},              {0xFFFF, -1, BlendPixelTranslucent},
    };
    for (const Case& c : cases) {
        SetBlendAlpha(handheldVideo, c.level);
        EXPECT_EQ(handheldVideo.blendAlpha, c.stored) << c.level;
        EXPECT_EQ(handheldVideo.pixelRoutine, c.routine) << c.level;
    }
}

TEST(SoftSurfaceBlend, ChannelArithmetic) {
    StartDisplay();
    struct Case {
        int32_t level;
        uint16_t destination, source, result;
        const char* what;
    };
    const Case cases[] = {
        {-128, 0x0000, 0xFFFF, 0x7BEF, "half of white over black: 15, 31, 15"},
        {-64, 0xF800, 0x001F, 0xB807, "a quarter of blue over red"},
        {-255, 0x0000, 0xF800, 0xF000, "full strength still loses a step"},
        {-1, 0xFFFF, 0x0000, 0xF7DE, "black barely over white"},
        {255, 0xFFFF, 0xFFFF, 0xFFFF, "white added to white stays white"},
        {255, 0xF800, 0xF800, 0xF800, "red saturates alone"},
        {128, 0x0000, 0xFFFF, 0x7BEF, "half of white onto black"},
        {128, 0x8410, 0x8410, 0xC618, "grey onto grey"},
        {0, 0x1234, 0xABCD, 0xABCD, "stored"},
    };
    for (const Case& c : cases) {
        SetBlendAlpha(handheldVideo, c.level);
        uint16_t pixel = c.destination;
        handheldVideo.pixelRoutine(&pixel, c.source);
        EXPECT_EQ(pixel, c.result) << c.what;
    }
}
