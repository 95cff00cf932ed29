// Test fixture of the GL-like front end: every test starts from the state as
// the program's start-up builds it, and can set up a 320x240 target the way
// the display and the 2D view do.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <vector>

#include "handheld/soft_gl/soft_gl.h"

namespace softgl {

constexpr int32_t kOne = 0x10000;
constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
// Colour of pixels nothing was drawn on.
constexpr uint16_t kUntouched = 0x1234;

class FrontEndTest : public ::testing::Test {
 protected:
  FrontEndTest() {
    softGLState.~SoftGLState();
    new (&softGLState) SoftGLState();
  }

  // The display's reset followed by the 2D view over the whole screen.
  void SetUp2DTarget() {
    ResetRenderState(color.data(), depth.data(), kWidth, kHeight);
    SetCullFace(kCullFrontFace);
    LoadIdentityMatrix();
    EnableDepthTest(0);
    SetViewportRect(0, 0, kWidth, kHeight);
    SetOrthoProjection(0, kWidth, kHeight, 0, -1.0f, 1.0f);
  }

  uint16_t Pixel(int32_t x, int32_t y) const { return color[static_cast<size_t>(y) * kWidth + x]; }

  // Pixels of the colour buffer that differ from kUntouched.
  int32_t DrawnCount() const {
    int32_t n = 0;
    for (uint16_t p : color) n += p != kUntouched ? 1 : 0;
    return n;
  }

  std::vector<uint16_t> color = std::vector<uint16_t>(kWidth * kHeight, kUntouched);
  std::vector<uint16_t> depth = std::vector<uint16_t>(kWidth * kHeight, 0xFFFF);
};

}  // namespace softgl
