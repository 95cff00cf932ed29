// The front end's start-up state, render-state reset, viewport with its clip
// rectangle cut to the buffers, and the cull-face mapping.
#include "handheld/tests/front_end_fixture.h"

namespace softgl {
namespace {

// perspectiveCorrect starts at 1, and recordingSlot -1 stands for no buffer being recorded.
TEST_F(FrontEndTest, StartsWithNothingSelectedAndResetClearsTheRenderState) {
  const SoftGLState& gl = softGLState;
  EXPECT_EQ(gl.rasterizer.perspectiveCorrect, 1);
  EXPECT_EQ(gl.rasterizer.triangleFn, nullptr);
  EXPECT_EQ(gl.processor.process, nullptr);
  EXPECT_EQ(gl.rasterizer.clipX1, 0);
  EXPECT_EQ(gl.recordingSlot, -1);
  EXPECT_EQ(gl.lightingFlag, 0);

  // A nonzero argument such as 7 is stored as 1.
  EnableDepthTest(7);
  EXPECT_EQ(gl.depthTest, 1);
  SetTextureColorKey(0x1234, 0);
  ReserveVertexBuffers(4);
  BeginVertexBuffer(2);
  // The reset undoes everything set above: the depth test, the recording slot, the reserved slots
  // and perspectiveCorrect. It sets the colour key to 0xF810 with keying on, and takes the
  // buffers, with the width as the pitch.
  ResetRenderState(color.data(), depth.data(), kWidth, kHeight);
  EXPECT_EQ(gl.raster.colorKey, 0xF810);
  EXPECT_EQ(gl.raster.keyEnable, 1);
  EXPECT_EQ(gl.depthTest, 0);
  EXPECT_EQ(gl.recordingSlot, -1);
  EXPECT_EQ(gl.slots.Count(), 0);
  EXPECT_EQ(gl.rasterizer.perspectiveCorrect, 0);
  EXPECT_EQ(gl.raster.colorBuffer, color.data());
  EXPECT_EQ(gl.raster.depthBuffer, depth.data());
  EXPECT_EQ(gl.raster.pitch, kWidth);

  // A flip points the state at the other buffers; the size stays.
  std::vector<uint16_t> other(kWidth * kHeight);
  // The new target replaces only the two buffer pointers, and a null depth buffer is accepted.
  SetRenderTarget(other.data(), nullptr);
  EXPECT_EQ(gl.raster.colorBuffer, other.data());
  EXPECT_EQ(gl.raster.depthBuffer, nullptr);
  EXPECT_EQ(gl.raster.pitch, kWidth);
  EXPECT_EQ(gl.raster.height, kHeight);
}

// The clip is the viewport cut to the 320 x 240 buffer. For example, (-10,-10,100,100) clips to
// 0..90, with centre -10 + 50 = 40 and half size 50. A viewport wholly off the right edge clips to
// the empty 320..320, and one off the left to 0..0.
TEST_F(FrontEndTest, ViewportMapsTheCentreAndCutsTheClipToTheBuffers) {
  ResetRenderState(color.data(), depth.data(), kWidth, kHeight);
  struct Case {
    int32_t x, y, w, h;
    int32_t clip[4];
    int32_t centreX, centreY, halfW, halfH;
  } cases[] = {
      {0, 0, 320, 240, {0, 0, 320, 240}, 160, 120, 160, 120},
      {-10, -10, 100, 100, {0, 0, 90, 90}, 40, 40, 50, 50},
      {300, 200, 100, 100, {300, 200, 320, 240}, 350, 250, 50, 50},
      {400, 300, 10, 10, {320, 240, 320, 240}, 405, 305, 5, 5},
      {-50, -50, 20, 20, {0, 0, 0, 0}, -40, -40, 10, 10},
      {10, 10, INT32_MAX, INT32_MAX, {10, 10, 320, 240}, 10 + INT32_MAX / 2, 10 + INT32_MAX / 2, INT32_MAX / 2,
       INT32_MAX / 2},
  };
  for (const Case& c : cases) {
    SetViewportRect(c.x, c.y, c.w, c.h);
    const auto& r = softGLState.rasterizer;
    EXPECT_EQ(r.clipX0, c.clip[0]) << c.x << "," << c.y;
    EXPECT_EQ(r.clipY0, c.clip[1]) << c.x << "," << c.y;
    EXPECT_EQ(r.clipX1, c.clip[2]) << c.x << "," << c.y;
    EXPECT_EQ(r.clipY1, c.clip[3]) << c.x << "," << c.y;
    // The 16.16 centre is skipped for the INT32_MAX case, since centreX * kOne would not fit 32
    // bits. The half sizes are still checked.
    if (c.w < 1000) {
      EXPECT_EQ(softGLState.processor.centreX, c.centreX * kOne);
      EXPECT_EQ(softGLState.processor.centreY, c.centreY * kOne);
    }
    EXPECT_EQ(softGLState.processor.halfWidth, c.halfW);
    EXPECT_EQ(softGLState.processor.halfHeight, c.halfH);
  }

  // A smaller target cuts the clip of the viewport already set.
  SetViewportRect(0, 0, 320, 240);
  // The reset cuts the clip of the existing 320 x 240 viewport to the new 160 x 120 buffer.
  ResetRenderState(color.data(), depth.data(), 160, 120);
  EXPECT_EQ(softGLState.rasterizer.clipX1, 160);
  EXPECT_EQ(softGLState.rasterizer.clipY1, 120);
}

TEST_F(FrontEndTest, CullFaceMapsTheOpenGLFaces) {
  struct Case {
    int32_t mode;
    int32_t winding;
  } cases[] = {{kCullFrontFace, 2}, {kCullBackFace, 1}, {0, 0}, {1, 0}, {-1, 0}, {1030, 0}};
  // Front maps to 2 and back to 1. Every other value, including 0, 1, -1 and 1030, gives 0.
  for (const Case& c : cases) {
    SetCullFace(c.mode);
    EXPECT_EQ(softGLState.processor.cullWinding, c.winding) << c.mode;
  }
}

}  // namespace
}  // namespace softgl
