// The GL-like front end of the handheld: one global fixed-point state with
// its render target, model-view stack, projection, cull, depth and texture
// settings and vertex-buffer slots, and the calls that draw through swr.
// The rasterizer and vertex stage it drives live in swr/.
#pragma once

#include <cstdint>

#include "runtime/grow_array.h"
#include "swr/rasterizer.h"
#include "swr/raster_vertex.h"
#include "swr/soft_gl_data.h"
#include "swr/vertex_processor.h"

namespace softgl {

constexpr int32_t kMatrixStackSize = 16;
// OpenGL face constants accepted by SetCullFace.
constexpr int32_t kCullFrontFace = 1028;
constexpr int32_t kCullBackFace = 1029;
// OpenGL primitive numbers accepted by SubmitPrimitive.
constexpr int32_t kTriangles = 4;
constexpr int32_t kTriangleStrip = 5;
constexpr int32_t kTriangleFan = 6;
// Rows of the display's buffers, assumed when ResetRenderState is not told.
constexpr int32_t kDefaultTargetHeight = 240;

// One recorded primitive: its converted vertices and three vertex numbers
// per triangle, and what the vertices carry.
struct VertexBufferSlot {
  GrowArray<swr::FixedVertex> vertices{128, 512};
  GrowArray<int32_t> indices{128, 512};
  int32_t textureFlag = 0;
  int32_t colorFlag = 0;
  int32_t normalFlag = 0;
};

struct SoftGLState {
  // Colour and depth buffers, pitch, height, combined matrix, light
  // direction, bound texture and colour key: what swr reads.
  swr::SoftGLRasterData raster;
  swr::RasterizerSubdivAffine rasterizer{raster};
  swr::VertexProcessor processor{&rasterizer, raster};
  int32_t projection[16] = {};
  int32_t stack[kMatrixStackSize][16] = {};
  int32_t depth = 0;  // index of the top matrix
  int32_t lightingFlag = 0;
  int32_t depthTest = 0;
  int32_t recordingSlot = -1;  // -1: SubmitPrimitive draws at once
  GrowArray<VertexBufferSlot> slots{128, 512};
  VertexBufferSlot immediate;  // SubmitPrimitive's own slot
  // The last viewport, so the clip can be cut again when the target changes.
  int32_t viewX = 0;
  int32_t viewY = 0;
  int32_t viewWidth = 0;
  int32_t viewHeight = 0;

  int32_t* Top() { return stack[depth]; }
};

// The one front-end state, built before main.
extern SoftGLState softGLState;

// Render target and state.
void SetRenderTarget(uint16_t* colorBuffer, uint16_t* depthBuffer);
// Key 0xF810 on, depth test off, no recording, all slots released, affine
// spans; the buffers are pitch pixels wide and height rows high.
void ResetRenderState(uint16_t* colorBuffer, uint16_t* depthBuffer, int32_t pitch,
                      int32_t height = kDefaultTargetHeight);
// Viewport mapping and clip rectangle; the clip is cut to the buffers.
void SetViewportRect(int32_t x, int32_t y, int32_t width, int32_t height);
void SetCullFace(int32_t mode);
void EnableDepthTest(int32_t flag);
// RGB565 texels row by row, row 0 first; null binds no texture.
void BindTextureImage(const uint16_t* pixels, int32_t width, int32_t height);
void SetTextureColorKey(uint16_t key, uint8_t enable);

// Model-view stack and projection.
void LoadIdentityMatrix();
void PushMatrix();  // ignored when the stack is full
void PopMatrix();   // ignored at the bottom
// top := top x M, M given column by column as OpenGL does.
void MultiplyMatrix(const float* columnMajor);
// Replaces the top with the look-at matrix.
void LookAt(float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ, float upX, float upY,
            float upZ);
void SetOrthoProjection(int32_t left, int32_t right, int32_t bottom, int32_t top, float nearZ, float farZ);
void SetFrustumProjection(float left, float right, float bottom, float top, float nearZ, float farZ);
void SetPerspectiveProjection(float fovyDegrees, float aspect, float nearZ, float farZ);

// Vertex buffers and drawing. Slot numbers outside the reserved ones are ignored.
int32_t ReserveVertexBuffers(int32_t count);
void BeginVertexBuffer(int32_t slot);
void EndVertexBuffer();
// Converts count interleaved float records (x, y [, z] [, nx, ny [, nz]], u, v
// [, r, g, b, a]) of an OpenGL triangle list (4), strip (5) or fan (6), and
// draws them at once or records them into the slot being recorded.
void SubmitPrimitive(int32_t type, int32_t count, const float* data, int32_t hasZ, int32_t hasNormals,
                     int32_t useTexture, int32_t useColors, int32_t colorPlaces);
void DrawVertexBuffer(int32_t slot);
void DrawVertexBuffers(int32_t first, int32_t count);

}  // namespace softgl
