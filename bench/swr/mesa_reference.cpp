// OSMesa reference renderer: vertex buffers uploaded once, one glDrawArrays
// per pass, identity matrices with coordinates already in clip space, nearest
// texels, the colour key as an alpha test.
#define GL_GLEXT_PROTOTYPES 1
#include "bench/swr/mesa_reference.h"

#include <GL/osmesa.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <chrono>

namespace swrbench {

namespace {

// Holds the one OSMesa context, the RGB565 colour buffer it draws into and the benchmark texture,
// all kept for every later call.
struct MesaContext {
  OSMesaContext context = nullptr;
  // The buffer OSMesaMakeCurrent is given, so it has to live as long as the context does.
  std::vector<uint16_t> color = std::vector<uint16_t>(size_t(kWidth) * kHeight);
  GLuint texture = 0;

  bool Open(const std::vector<uint16_t>& texels) {
    // Once open, later calls return at once: the texels passed then are not uploaded again.
    if (context != nullptr) return true;
    // A 16-bit depth buffer, with no stencil and no accumulation buffer.
    context = OSMesaCreateContextExt(OSMESA_RGB_565, 16, 0, 0, nullptr);
    if (context == nullptr) return false;
    if (!OSMesaMakeCurrent(context, color.data(), GL_UNSIGNED_SHORT_5_6_5, kWidth, kHeight)) return false;
    glViewport(0, 0, kWidth, kHeight);
    glDisable(GL_DITHER);
    glDisable(GL_CULL_FACE);
    glShadeModel(GL_SMOOTH);
    std::vector<uint8_t> rgba(texels.size() * 4);
    for (size_t i = 0; i < texels.size(); ++i) {
      uint16_t t = texels[i];
      // Each 565 field is shifted up to 8 bits, e.g. red 31 becomes 248 and green 63 becomes 252.
      rgba[i * 4 + 0] = uint8_t(((t >> 11) & 31) << 3);
      rgba[i * 4 + 1] = uint8_t(((t >> 5) & 63) << 2);
      rgba[i * 4 + 2] = uint8_t((t & 31) << 3);
      // Keyed texels get alpha 0, so the alpha test set below drops them whenever texturing is on.
      rgba[i * 4 + 3] = t == kColorKey ? 0 : 255;
    }
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kTextureSize, kTextureSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glAlphaFunc(GL_GREATER, 0.5f);
    return true;
  }
};

// Shared by every call, so the context and texture are made only on the first.
MesaContext gMesa;

}  // namespace

double MesaRoundSecondsPerPass(const BenchCase& c, const std::vector<uint16_t>& texture) {
  if (!gMesa.Open(texture)) return -1;
  // Interleaved x, y, z, r, g, b, u, v in clip space.
  std::vector<float> data;
  data.reserve(c.vertices.size() * 8);
  for (const BenchVertex& v : c.vertices) {
    // Pixel coordinates to clip space with y flipped: x 160 gives 0, y 0 gives +1, depth 0..1
    // becomes -1..1.
    float clip[8] = {v.x / (kWidth / 2.0f) - 1.0f, 1.0f - v.y / (kHeight / 2.0f), 2.0f * v.z - 1.0f,
                     v.r, v.g, v.b, v.u, v.v};
    data.insert(data.end(), clip, clip + 8);
  }
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
  const GLsizei stride = 8 * sizeof(float);
  glEnableClientState(GL_VERTEX_ARRAY);
  // With a 32-byte stride, colour starts at float 3 and texture coordinates at float 6.
  glVertexPointer(3, GL_FLOAT, stride, nullptr);
  if (c.colored) {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(3, GL_FLOAT, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  } else {
    glDisableClientState(GL_COLOR_ARRAY);
    glColor3f(1, 1, 1);
  }
  if (c.textured) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_ALPHA_TEST);
    // MODULATE multiplies the texel by the vertex colour; REPLACE uses the texel alone.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, c.colored ? GL_MODULATE : GL_REPLACE);
  } else {
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
  }
  if (c.depthTest) {
    glEnable(GL_DEPTH_TEST);
    // LEQUAL lets each repeated pass over the same depths still pass the test, so every pass does
    // the full work.
    glDepthFunc(GL_LEQUAL);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  const GLsizei count = GLsizei(c.vertices.size());
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDrawArrays(GL_TRIANGLES, 0, count);  // warms the state's compiled code
  // Clears after the warm-up so the timed passes start from empty buffers; glFinish keeps the
  // warm-up out of the timing.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glFinish();
  auto start = std::chrono::steady_clock::now();
  for (int pass = 0; pass < c.repeats; ++pass) glDrawArrays(GL_TRIANGLES, 0, count);
  glFinish();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / c.repeats;
  // Only the vertex buffer is made per call; the context and texture stay in gMesa.
  glDeleteBuffers(1, &buffer);
  return seconds;
}

}  // namespace swrbench
