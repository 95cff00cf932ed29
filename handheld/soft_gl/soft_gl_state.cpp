// The front end's global state and its render-target, viewport, cull, depth
// and texture settings. Matrices are in soft_gl_matrix.cpp, vertex buffers
// and drawing in soft_gl_buffers.cpp.
#include "handheld/soft_gl/soft_gl.h"

namespace softgl {

SoftGLState softGLState;

namespace {

int32_t Clamp(int64_t value, int32_t low, int32_t high) {
  if (value < low) return low;
  if (value > high) return high;
  return static_cast<int32_t>(value);
}

// The rasterizer writes every pixel of its clip rectangle unchecked, so the
// rectangle is cut to the buffers as well as to 0.
void ApplyClipRect() {
  SoftGLState& gl = softGLState;
  int32_t width = gl.raster.pitch > 0 ? gl.raster.pitch : 0;
  int32_t height = gl.raster.height > 0 ? gl.raster.height : 0;
  int64_t right = int64_t{gl.viewX} + gl.viewWidth;
  int64_t bottom = int64_t{gl.viewY} + gl.viewHeight;
  gl.rasterizer.clipX0 = Clamp(gl.viewX, 0, width);
  gl.rasterizer.clipY0 = Clamp(gl.viewY, 0, height);
  gl.rasterizer.clipX1 = Clamp(right, 0, width);
  gl.rasterizer.clipY1 = Clamp(bottom, 0, height);
}

}  // namespace

void SetRenderTarget(uint16_t* colorBuffer, uint16_t* depthBuffer) {
  softGLState.raster.colorBuffer = colorBuffer;
  softGLState.raster.depthBuffer = depthBuffer;
}

void ResetRenderState(uint16_t* colorBuffer, uint16_t* depthBuffer, int32_t pitch, int32_t height) {
  SoftGLState& gl = softGLState;
  gl.raster.colorKey = 0xF810;
  gl.raster.keyEnable = 1;
  gl.recordingSlot = -1;
  gl.raster.colorBuffer = colorBuffer;
  gl.raster.depthBuffer = depthBuffer;
  gl.raster.pitch = pitch;
  gl.raster.height = height;
  gl.depthTest = 0;
  gl.slots.Clear();
  gl.rasterizer.perspectiveCorrect = 0;
  ApplyClipRect();
}

void SetViewportRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  SoftGLState& gl = softGLState;
  gl.processor.SetViewportTransform(x, y, width, height);
  gl.viewX = x;
  gl.viewY = y;
  gl.viewWidth = width;
  gl.viewHeight = height;
  ApplyClipRect();
}

void SetCullFace(int32_t mode) {
  int32_t winding = mode == kCullFrontFace ? 2 : (mode == kCullBackFace ? 1 : 0);
  softGLState.processor.SetCullWinding(winding);
}

void EnableDepthTest(int32_t flag) { softGLState.depthTest = flag != 0 ? 1 : 0; }

void BindTextureImage(const uint16_t* pixels, int32_t width, int32_t height) {
  softGLState.raster.texturePixels = pixels;
  softGLState.raster.textureWidth = width;
  softGLState.raster.textureHeight = height;
}

void SetTextureColorKey(uint16_t key, uint8_t enable) {
  softGLState.raster.colorKey = key;
  softGLState.raster.keyEnable = enable;
}

}  // namespace softgl
