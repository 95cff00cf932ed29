// Picture layers under Xvfb: tiles of a loaded picture, a grab of the whole
// screen drawn back, empty and out-of-range layers.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "gl_window.h"

namespace {

using fixtures::GlWindowTest;
using fixtures::NearRgb;
using fixtures::Rgb;

// Each pixel's colour says where it is: red = x / 4, green = y / 4, blue 77.
std::vector<uint8_t> PositionPicture(int32_t w, int32_t h) {
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(w) * h * 3);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            rgb.insert(rgb.end(), {static_cast<uint8_t>(x / 4), static_cast<uint8_t>(y / 4), 77});
    return rgb;
}

Rgb PositionColour(int32_t x, int32_t y) { return {x / 4, y / 4, 77}; }

class LayerTest : public GlWindowTest {};

// A 1000 × 700 picture needs two 512-pixel tiles across (512 + 488) and two down (512 + 188);
// tiles are indexed row × 8 + column, so the four tiles sit at 0, 1, 8 and 9.
TEST_F(LayerTest, PictureFileIsCutIntoSquareTilesOfAtMost512) {
    const std::string file = WriteBmp("big.bmp", 1000, 700, std::vector<uint8_t>(1000 * 700 * 3, 40));
    ASSERT_EQ(renderer->LoadPictureLayer(1, file.c_str()), 1);
    const PictureLayer& layer = renderer->layers[1];
    EXPECT_EQ(layer.columns, 2);
    EXPECT_EQ(layer.rows, 2);
    // The checks expect each of the four tiles to report 512 × 512 as both texture size and tile
    // size, the edge tiles included.
    for (int index : {0, 1, 8, 9}) {
        EXPECT_NE(layer.textures[index], 0u) << index;
        EXPECT_EQ(layer.textureWidths[index], 512);
        EXPECT_EQ(layer.textureHeights[index], 512);
        EXPECT_EQ(layer.tileWidths[index], 512);
        EXPECT_EQ(layer.tileHeights[index], 512);
    }
    // Index 2 is a third column and index 16 a third row, neither of which the picture reaches.
    EXPECT_EQ(layer.textures[2], 0u);
    EXPECT_EQ(layer.textures[16], 0u);
}

// 4200 pixels would need nine 512-pixel tiles across; the columns stop at eight, one grid row
// wide.
TEST_F(LayerTest, APictureWiderThanEightTilesStopsAtTheEighth) {
    const std::string file = WriteBmp("wide.bmp", 4200, 8, std::vector<uint8_t>(4200 * 8 * 3, 90));
    ASSERT_EQ(renderer->LoadPictureLayer(2, file.c_str()), 1);
    EXPECT_EQ(renderer->layers[2].columns, 8);
    EXPECT_EQ(renderer->layers[2].rows, 1);
    renderer->FreePictureLayer(2);
    EXPECT_EQ(renderer->layers[2].columns, 0);
    // Index 56 is the first tile of the eighth row, checked to be empty once the layer is freed.
    EXPECT_EQ(renderer->layers[2].textures[7 * 8], 0u);
}

// The screen is cleared to blue first, so any pixel the layer fails to cover reads blue instead of
// its position colour.
TEST_F(LayerTest, LoadedLayerDrawsThePictureFromTheTopLeft) {
    const std::string file = WriteBmp("screen.bmp", kWidth, kHeight, PositionPicture(kWidth, kHeight));
    ASSERT_EQ(renderer->LoadPictureLayer(0, file.c_str()), 1);
    Clear(0, 0, 200);
    renderer->RenderPictureLayer(0);
    const fixtures::Screen screen = ReadBackAndSave();
    for (auto [x, y] : {std::pair{0, 0}, {319, 0}, {0, 239}, {319, 239}, {161, 97}})
        EXPECT_TRUE(NearRgb(screen.At(x, y), PositionColour(x, y))) << x << "," << y;
}

TEST_F(LayerTest, GrabbedScreenIsOneTileAndDrawsBackWhatWasThere) {
    const std::string file = WriteBmp("grab.bmp", kWidth, kHeight, PositionPicture(kWidth, kHeight));
    // Drawing layer 5 and freeing it leaves the position picture on screen, and that screen is
    // what layer 3 grabs.
    ASSERT_EQ(renderer->LoadPictureLayer(5, file.c_str()), 1);
    renderer->RenderPictureLayer(5);
    renderer->FreePictureLayer(5);
    renderer->GrabPictureLayer(3);
    const PictureLayer& layer = renderer->layers[3];
    ASSERT_EQ(layer.columns, 1);
    ASSERT_EQ(layer.rows, 1);
    // The 320 × 240 screen fits one 512 × 512 texture, while the tile size keeps the screen's own
    // 320 × 240.
    EXPECT_EQ(layer.textureWidths[0], 512);
    EXPECT_EQ(layer.textureHeights[0], 512);
    EXPECT_EQ(layer.tileWidths[0], 320);
    EXPECT_EQ(layer.tileHeights[0], 240);

    // Grabbing again at the same size keeps the tile's texture.
    const uint32_t texture = layer.textures[0];
    renderer->GrabPictureLayer(3);
    EXPECT_EQ(layer.textures[0], texture);

    // Clearing to black means a grab that kept nothing would read black at every sampled point.
    Clear(0, 0, 0);
    renderer->RenderPictureLayer(3);
    const fixtures::Screen screen = ReadBackAndSave();
    for (auto [x, y] : {std::pair{0, 0}, {319, 0}, {0, 239}, {319, 239}, {200, 120}})
        EXPECT_TRUE(NearRgb(screen.At(x, y), PositionColour(x, y))) << x << "," << y;
}

// A fresh texture is bound and alpha testing enabled before the calls, so the checks below can see
// whether any call changed either.
TEST_F(LayerTest, EmptyAndOutOfRangeLayersDrawNothingAndChangeNoState) {
    Clear(10, 20, 30);
    glBindTexture(GL_TEXTURE_2D, 0);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_ALPHA_TEST);
    // Layer 4 was never loaded, and -1 and 8 lie outside the layers.
    renderer->RenderPictureLayer(4);
    renderer->RenderPictureLayer(-1);
    renderer->RenderPictureLayer(8);
    renderer->FreePictureLayer(-1);
    renderer->FreePictureLayer(8);
    renderer->GrabPictureLayer(8);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), texture);
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_TRUE(NearRgb(ReadBack().At(50, 50), {10, 20, 30}));
    glDeleteTextures(1, &texture);
}

TEST_F(LayerTest, AFileThatDoesNotLoadLeavesTheLayerAsItWas) {
    const std::string file = WriteBmp("keep.bmp", 40, 30, std::vector<uint8_t>(40 * 30 * 3, 1));
    ASSERT_EQ(renderer->LoadPictureLayer(1, file.c_str()), 1);
    const uint32_t texture = renderer->layers[1].textures[0];
    EXPECT_EQ(renderer->LoadPictureLayer(1, "no/such/picture.png"), 0);
    // Layer 9 is refused even with a good file, so the load answers 0.
    EXPECT_EQ(renderer->LoadPictureLayer(9, file.c_str()), 0);
    EXPECT_EQ(renderer->layers[1].columns, 1);
    // The unchanged texture id shows that neither failed load freed or replaced the tile loaded
    // first.
    EXPECT_EQ(renderer->layers[1].textures[0], texture);
}

}  // namespace
