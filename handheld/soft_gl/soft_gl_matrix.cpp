// The front end's model-view stack, matrix product, look-at matrix and
// projection builders. Floats become 16.16 once, at the call; everything
// after that is integer.
#include <cstring>

#include "handheld/soft_gl/fixed_convert.h"
#include "handheld/soft_gl/soft_gl.h"
#include "handheld/soft_gl/soft_gl_math.h"
#include "swr/projection.h"

namespace softgl {

using swr::i32;
using swr::i64;

void MatrixProduct(const i32* a, const i32* b, i32* out) {
  i32 result[16];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      // Four 64-bit products summed before the shift; a sum that leaves the
      // 64-bit range wraps instead of being undefined.
      uint64_t sum = 0;
      for (int k = 0; k < 4; ++k) sum += static_cast<uint64_t>(static_cast<i64>(a[i * 4 + k]) * b[k * 4 + j]);
      result[i * 4 + j] = static_cast<i32>(static_cast<i64>(sum) >> 16);
    }
  }
  std::memcpy(out, result, sizeof result);
}

void LoadIdentityMatrix() { swr::BuildIdentityMatrix(softGLState.Top()); }

void PushMatrix() {
  SoftGLState& gl = softGLState;
  // A full stack keeps its top, as OpenGL ignores a push that would overflow.
  if (gl.depth >= kMatrixStackSize - 1) return;
  std::memcpy(gl.stack[gl.depth + 1], gl.stack[gl.depth], sizeof gl.stack[0]);
  gl.depth += 1;
}

void PopMatrix() {
  if (softGLState.depth > 0) softGLState.depth -= 1;
}

void MultiplyMatrix(const float* columnMajor) {
  i32 m[16];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) m[r * 4 + c] = FloatToFixed(columnMajor[c * 4 + r]);
  }
  MatrixProduct(softGLState.Top(), m, softGLState.Top());
}

namespace {

struct Vec3 {
  i32 x = 0;
  i32 y = 0;
  i32 z = 0;
};

Vec3 Cross(const Vec3& a, const Vec3& b) {
  using swr::FixedMul;
  using swr::WrapSub;
  return {WrapSub(FixedMul(a.y, b.z), FixedMul(a.z, b.y)), WrapSub(FixedMul(a.z, b.x), FixedMul(a.x, b.z)),
          WrapSub(FixedMul(a.x, b.y), FixedMul(a.y, b.x))};
}

// v times the reciprocal square root of its 16.16 dot product with itself.
// A vector longer than about 181 units has a dot product beyond 32 bits; it
// is halved first until the product fits, which keeps its direction (a
// wrapped product would give a wrong length and a broken camera).
Vec3 Normalize(Vec3 v) {
  for (;;) {
    uint64_t dot = (static_cast<uint64_t>(i64{v.x} * v.x) + static_cast<uint64_t>(i64{v.y} * v.y) +
                    static_cast<uint64_t>(i64{v.z} * v.z)) >>
                   16;
    if (dot <= INT32_MAX) {
      i32 scale = swr::FixedInvSqrt(static_cast<i32>(dot));
      return {swr::FixedMul(v.x, scale), swr::FixedMul(v.y, scale), swr::FixedMul(v.z, scale)};
    }
    v = {v.x >> 1, v.y >> 1, v.z >> 1};
  }
}

}  // namespace

void LookAt(float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ, float upX, float upY,
            float upZ) {
  using swr::WrapNeg;
  using swr::WrapSub;
  Vec3 eye{FloatToFixed(eyeX), FloatToFixed(eyeY), FloatToFixed(eyeZ)};
  Vec3 centre{FloatToFixed(centreX), FloatToFixed(centreY), FloatToFixed(centreZ)};
  Vec3 up{FloatToFixed(upX), FloatToFixed(upY), FloatToFixed(upZ)};
  Vec3 f = Normalize({WrapSub(centre.x, eye.x), WrapSub(centre.y, eye.y), WrapSub(centre.z, eye.z)});
  Vec3 s = Normalize(Cross(f, up));
  Vec3 u = Cross(s, f);
  const i32 rotation[16] = {s.x, s.y, s.z, 0, u.x, u.y, u.z, 0, WrapNeg(f.x), WrapNeg(f.y), WrapNeg(f.z), 0,
                            0,   0,   0,   swr::kFixedOne};
  i32 translation[16];
  swr::BuildIdentityMatrix(translation);
  translation[3] = WrapNeg(eye.x);
  translation[7] = WrapNeg(eye.y);
  translation[11] = WrapNeg(eye.z);
  MatrixProduct(rotation, translation, softGLState.Top());
}

// The builders give the identity for degenerate arguments (equal edges,
// near equal to far), so no argument divides by zero.
void SetOrthoProjection(int32_t left, int32_t right, int32_t bottom, int32_t top, float nearZ, float farZ) {
  swr::BuildOrthoMatrix(softGLState.projection, IntToFixed(left), IntToFixed(right), IntToFixed(bottom),
                        IntToFixed(top), FloatToFixed(nearZ), FloatToFixed(farZ));
}

void SetFrustumProjection(float left, float right, float bottom, float top, float nearZ, float farZ) {
  swr::BuildFrustumMatrix(softGLState.projection, FloatToFixed(left), FloatToFixed(right), FloatToFixed(bottom),
                          FloatToFixed(top), FloatToFixed(nearZ), FloatToFixed(farZ));
}

void SetPerspectiveProjection(float fovyDegrees, float aspect, float nearZ, float farZ) {
  swr::BuildPerspectiveMatrix(softGLState.projection, FloatToFixed(fovyDegrees), FloatToFixed(aspect),
                              FloatToFixed(nearZ), FloatToFixed(farZ));
}

}  // namespace softgl
