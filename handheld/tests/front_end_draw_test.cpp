// Whole-path drawing: primitives submitted to the front end go through the
// vertex processor and the rasterizer into a 320x240 RGB565 buffer and land
// on the expected pixels with the expected colours.
#include "handheld/tests/front_end_fixture.h"

namespace softgl {
namespace {

constexpr uint16_t kRed = 0xF800;
constexpr uint16_t kGreen = 0x07E0;
constexpr uint16_t kBlue = 0x001F;
constexpr uint16_t kWhite = 0xFFFF;
constexpr uint16_t kKey = 0xF810;

// A filled rectangle as a coloured fan: x, y, u, v, r, g, b, a per corner.
void ColouredRect(float x0, float y0, float x1, float y1, float r, float g, float b, float z = 0.0f) {
  const float data[] = {x0, y0, z, 0, 0, r, g, b, 1, x0, y1, z, 0, 0, r, g, b, 1,
                        x1, y1, z, 0, 0, r, g, b, 1, x1, y0, z, 0, 0, r, g, b, 1};
  SubmitPrimitive(kTriangleFan, 4, data, 1, 0, 0, 1, 1);
}

// Pixels inside [x0, x1) x [y0, y1) all hold the colour; all others are untouched.
void ExpectOnlyRect(const std::vector<uint16_t>& color, int32_t x0, int32_t y0, int32_t x1,
                    int32_t y1, uint16_t value) {
  int32_t wrong = 0;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
      uint16_t expected = inside ? value : kUntouched;
      if (color[static_cast<size_t>(y) * kWidth + x] != expected && wrong++ < 5) {
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << color[static_cast<size_t>(y) * kWidth + x];
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(FrontEndTest, FlatRectangleFillsItsPixels) {
  SetUp2DTarget();
  ColouredRect(10, 20, 50, 60, 1.0f, 0.0f, 0.0f);
  ExpectOnlyRect(color, 10, 20, 50, 60, kRed);
}

// The view's clip rectangle confines the drawing, also where the view
// reaches past the buffers: nothing lands outside the 320x240 frame.
TEST_F(FrontEndTest, ViewPastTheBuffersDrawsOnlyInsideThem) {
  // One row of guard pixels after the frame in both buffers.
  color.resize(kWidth * (kHeight + 1), kUntouched);
  depth.resize(kWidth * (kHeight + 1), 0xFFFF);
  SetUp2DTarget();
  EnableDepthTest(1);
  SetViewportRect(300, 200, 100, 100);
  SetOrthoProjection(0, 100, 100, 0, -1.0f, 1.0f);
  ColouredRect(0, 0, 100, 100, 0.0f, 0.0f, 1.0f);
  color.resize(kWidth * kHeight);
  ExpectOnlyRect(color, 300, 200, 320, 240, kBlue);
  EXPECT_EQ(depth[kWidth * kHeight], 0xFFFF);
}

TEST_F(FrontEndTest, TexturedQuadSamplesItsTexelsAndSkipsTheKey) {
  // 8x8 picture: rows 0-3 key | green, rows 4-7 blue | white.
  std::vector<uint16_t> texture(64);
  for (int32_t row = 0; row < 8; ++row) {
    for (int32_t col = 0; col < 8; ++col) {
      texture[row * 8 + col] = row < 4 ? (col < 4 ? kKey : kGreen) : (col < 4 ? kBlue : kWhite);
    }
  }
  struct Case {
    uint8_t keyEnable;
    uint16_t topLeft;
  } cases[] = {{1, kUntouched}, {0, kKey}};
  for (const Case& c : cases) {
    std::fill(color.begin(), color.end(), kUntouched);
    SetUp2DTarget();
    BindTextureImage(texture.data(), 8, 8);
    SetTextureColorKey(kKey, c.keyEnable);
    // x, y, u, v with colour places that are not used; v = 0.99 at the top.
    const float quad[] = {100, 100, 0.0f,  0.99f, 0, 0, 0, 0, 100, 164, 0.0f,  0.0f, 0, 0, 0, 0,
                          164, 164, 0.99f, 0.0f,  0, 0, 0, 0, 164, 100, 0.99f, 0.99f, 0, 0, 0, 0};
    SubmitPrimitive(kTriangleFan, 4, quad, 0, 0, 1, 0, 1);
    EXPECT_EQ(Pixel(108, 108), c.topLeft);
    EXPECT_EQ(Pixel(156, 108), kGreen);
    EXPECT_EQ(Pixel(108, 156), kBlue);
    EXPECT_EQ(Pixel(156, 156), kWhite);
    EXPECT_EQ(Pixel(99, 130), kUntouched);
    EXPECT_EQ(Pixel(164, 130), kUntouched);
    EXPECT_EQ(Pixel(130, 99), kUntouched);
    EXPECT_EQ(Pixel(130, 164), kUntouched);
    // The whole quad is drawn but for the keyed texels, which all lie in
    // its top-left part.
    int32_t keyed = 0;
    for (int32_t y = 100; y < 164; ++y) {
      for (int32_t x = 100; x < 164; ++x) {
        if (Pixel(x, y) != kUntouched) continue;
        ++keyed;
        EXPECT_TRUE(x < 140 && y < 140) << x << "," << y;
      }
    }
    EXPECT_EQ(DrawnCount() + keyed, 64 * 64) << int(c.keyEnable);
    EXPECT_EQ(keyed > 600, c.keyEnable != 0) << keyed;
  }

  // The same slot without a bound texture draws its vertex colour (white).
  std::fill(color.begin(), color.end(), kUntouched);
  BindTextureImage(nullptr, 0, 0);
  const float quad[] = {100, 100, 0, 0, 100, 164, 0, 0, 164, 164, 0, 0, 164, 100, 0, 0};
  SubmitPrimitive(kTriangleFan, 4, quad, 0, 0, 1, 0, 0);
  ExpectOnlyRect(color, 100, 100, 164, 164, kWhite);
}

TEST_F(FrontEndTest, DepthTestKeepsTheNearerRectangle) {
  struct Case {
    int32_t depthTest;
    uint16_t overlap;
    bool depthWritten;
  } cases[] = {{1, kRed, true}, {0, kBlue, false}};
  for (const Case& c : cases) {
    std::fill(color.begin(), color.end(), kUntouched);
    std::fill(depth.begin(), depth.end(), 0xFFFF);
    SetUp2DTarget();
    EnableDepthTest(c.depthTest);
    ColouredRect(10, 10, 60, 60, 1, 0, 0, 0.5f);    // nearer
    ColouredRect(30, 30, 80, 80, 0, 0, 1, -0.5f);   // farther, drawn later
    EXPECT_EQ(Pixel(40, 40), c.overlap) << c.depthTest;
    EXPECT_EQ(Pixel(20, 20), kRed);
    EXPECT_EQ(Pixel(70, 70), kBlue);
    EXPECT_EQ(depth[40 * kWidth + 40] != 0xFFFF, c.depthWritten) << c.depthTest;
  }
}

// Clockwise on the screen (y down): right along the top, then down-left.
TEST_F(FrontEndTest, CullFaceDropsTheTrianglesOfOneWinding) {
  const float clockwise[] = {10, 10, 0, 0, 50, 10, 0, 0, 10, 50, 0, 0};
  const float counter[] = {100, 10, 0, 0, 100, 50, 0, 0, 140, 10, 0, 0};
  struct Case {
    int32_t mode;
    bool clockwiseDrawn;
    bool counterDrawn;
  } cases[] = {{kCullFrontFace, false, true}, {kCullBackFace, true, false}, {0, true, true}};
  for (const Case& c : cases) {
    std::fill(color.begin(), color.end(), kUntouched);
    SetUp2DTarget();
    SetCullFace(c.mode);
    SubmitPrimitive(kTriangles, 3, clockwise, 0, 0, 0, 0, 0);
    SubmitPrimitive(kTriangles, 3, counter, 0, 0, 0, 0, 0);
    EXPECT_EQ(Pixel(15, 15) == kWhite, c.clockwiseDrawn) << c.mode;
    EXPECT_EQ(Pixel(105, 15) == kWhite, c.counterDrawn) << c.mode;
  }
}

// A unit square at the origin seen from 5 units with a 90-degree view: one
// unit covers 24 pixels, so the square spans about 136..184 x 96..144, and
// its copy 2 units to the right 184..232.
TEST_F(FrontEndTest, RecordedSquareDrawsThroughCameraAndPerspective) {
  ResetRenderState(color.data(), depth.data(), kWidth, kHeight);
  SetViewportRect(0, 0, kWidth, kHeight);
  SetPerspectiveProjection(90.0f, 320.0f / 240.0f, 1.0f, 100.0f);
  EnableDepthTest(1);
  // The front-face setting drops clockwise screen triangles; this square
  // runs counter-clockwise on the screen.
  SetCullFace(kCullFrontFace);
  LoadIdentityMatrix();
  LookAt(0, 0, 5, 0, 0, 0, 0, 1, 0);
  int32_t slot = ReserveVertexBuffers(1);
  BeginVertexBuffer(slot);
  // Counter-clockwise seen from +z: x, y, z, u, v, r, g, b, a.
  const float square[] = {-1, -1, 0, 0, 0, 0, 1, 0, 1, 1, -1, 0, 0, 0, 0, 1, 0, 1,
                          1,  1,  0, 0, 0, 0, 1, 0, 1, -1, 1, 0, 0, 0, 0, 1, 0, 1};
  SubmitPrimitive(kTriangleFan, 4, square, 1, 0, 0, 1, 1);
  EndVertexBuffer();
  EXPECT_EQ(DrawnCount(), 0);

  // An object pushed, moved 2 units right and popped again.
  PushMatrix();
  const float right[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 0, 0, 1};
  MultiplyMatrix(right);
  DrawVertexBuffers(slot, 1);
  PopMatrix();
  DrawVertexBuffer(slot);

  for (int32_t cx : {160, 208}) {
    EXPECT_EQ(Pixel(cx, 120), kGreen) << cx;
    EXPECT_EQ(Pixel(cx - 22, 98), kGreen) << cx;
    EXPECT_EQ(Pixel(cx + 22, 142), kGreen) << cx;
  }
  for (auto [x, y] : {std::pair{133, 120}, std::pair{235, 120}, std::pair{160, 93}, std::pair{160, 147}}) {
    EXPECT_EQ(Pixel(x, y), kUntouched) << x << "," << y;
  }
  int32_t drawn = DrawnCount();
  // Two 48x48 squares side by side.
  EXPECT_GT(drawn, 96 * 48 - 150);
  EXPECT_LT(drawn, 96 * 48 + 150);
}

}  // namespace
}  // namespace softgl
