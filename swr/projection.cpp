// Projection matrix builders. Sums, doublings and the near-far product are
// formed in 64 bits: identical to 32-bit arithmetic wherever that does not
// wrap, and right where it would (near 10, far 2000). Equal bounds give the
// identity matrix instead of a division by zero.
#include "swr/projection.h"

namespace swr {

namespace {

// (num << 16) / den truncating toward zero, low 32 bits kept; den != 0.
i32 Div64(i64 num, i64 den) { return static_cast<i32>(num * 65536 / den); }

// FixedMul without cutting the product to 32 bits.
i64 Mul64(i64 a, i64 b) { return (a * b) >> 16; }

}  // namespace

void BuildIdentityMatrix(i32 m[16]) {
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? kFixedOne : 0;
}

void BuildOrthoMatrix(i32 m[16], i32 left, i32 right, i32 bottom, i32 top, i32 nearZ, i32 farZ) {
  i64 width = i64{right} - left;
  i64 height = i64{top} - bottom;
  i64 depth = i64{farZ} - nearZ;
  BuildIdentityMatrix(m);
  if (width == 0 || height == 0 || depth == 0) return;
  m[0] = Div64(2 * kFixedOne, width);
  m[3] = Div64(-(i64{right} + left), width);
  m[5] = Div64(2 * kFixedOne, height);
  m[7] = Div64(-(i64{top} + bottom), height);
  m[10] = Div64(-2 * kFixedOne, depth);
  m[11] = Div64(-(i64{farZ} + nearZ), depth);
}

void BuildFrustumMatrix(i32 m[16], i32 left, i32 right, i32 bottom, i32 top, i32 nearZ, i32 farZ) {
  i64 width = i64{right} - left;
  i64 height = i64{top} - bottom;
  i64 depth = i64{farZ} - nearZ;
  BuildIdentityMatrix(m);
  if (width == 0 || height == 0 || depth == 0) return;
  for (int i = 0; i < 16; ++i) m[i] = 0;
  m[0] = Div64(2 * i64{nearZ}, width);
  m[2] = Div64(i64{right} + left, width);
  m[5] = Div64(2 * i64{nearZ}, height);
  m[6] = Div64(i64{top} + bottom, height);
  m[10] = Div64(-(i64{farZ} + nearZ), depth);
  m[11] = Div64(-Mul64(2 * i64{farZ}, nearZ), depth);
  m[14] = -kFixedOne;
}

void BuildPerspectiveMatrix(i32 m[16], i32 fovy, i32 aspect, i32 nearZ, i32 farZ) {
  i32 half = FixedDiv(fovy, 2 * kFixedOne);
  i32 angle = FixedMul(half, 1143);  // pi / 180 in 16.16
  i32 s = FixedSin(angle);
  i64 depth = i64{farZ} - nearZ;
  BuildIdentityMatrix(m);
  if (depth == 0 || s == 0 || aspect == 0) return;
  i32 cot = FixedDiv(FixedCos(angle), s);
  m[0] = FixedDiv(cot, aspect);
  m[5] = cot;
  m[10] = Div64(-(i64{farZ} + nearZ), depth);
  m[11] = Div64(Mul64(-2 * i64{nearZ}, farZ), depth);
  m[14] = -kFixedOne;
  m[15] = 0;
}

}  // namespace swr
