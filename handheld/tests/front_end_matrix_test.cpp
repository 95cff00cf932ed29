// The front end's matrix stack, look-at matrix, projections and the float to
// 16.16 conversion, checked against exact 16.16 values.
#include <cmath>
#include <cstring>
#include <limits>

#include "handheld/soft_gl/fixed_convert.h"
#include "handheld/tests/front_end_fixture.h"
#include "swr/projection.h"

namespace softgl {
namespace {

using Matrix = std::vector<int32_t>;

// Top copies the 16 entries at the top of the front end's matrix stack into a vector, so a whole
// matrix can be compared with one EXPECT_EQ.
Matrix Top() { return Matrix(softGLState.Top(), softGLState.Top() + 16); }
// Projection copies the 16 entries of the projection matrix in the same way as Top.
Matrix Projection() { return Matrix(softGLState.projection, softGLState.projection + 16); }
// Identity in 16.16, with kOne on the diagonal at indices 0, 5, 10 and 15.
Matrix Identity() {
  return {kOne, 0, 0, 0, 0, kOne, 0, 0, 0, 0, kOne, 0, 0, 0, 0, kOne};
}

TEST(FrontEndFixedConversion, TruncatesTowardZeroAndSaturates) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float value;
    int32_t expected;
  } cases[] = {
      {0.5f, 0x8000},       {-1.25f, -81920},         {1.0f / 65536.0f * 1.5f, 1}, {-1.5f / 65536.0f, -1},
      {32767.0f, 0x7FFF0000}, {32768.0f, INT32_MAX}, {1e9f, INT32_MAX},          {-32768.0f, INT32_MIN},
      {-1e9f, INT32_MIN},   {inf, INT32_MAX},         {-inf, INT32_MIN},           {nan, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToFixed(c.value), c.expected) << c.value;
  // IntToFixed shifts left by 16 and saturates: 40000 * 65536 = 2,621,440,000 passes INT32_MAX, so
  // it clamps.
  EXPECT_EQ(IntToFixed(320), 320 << 16);
  EXPECT_EQ(IntToFixed(-240), -240 * kOne);
  EXPECT_EQ(IntToFixed(40000), INT32_MAX);
  EXPECT_EQ(IntToFixed(-40000), INT32_MIN);
}

// The float input is column-major, with the translation at 12 to 14, but the stored top is
// row-major, with the translation at 3, 7 and 11.
TEST_F(FrontEndTest, MultiplyMatrixTakesColumnsAndMultipliesOnTheRight) {
  LoadIdentityMatrix();
  const float translate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
  MultiplyMatrix(translate);
  Matrix expected = Identity();
  // 5 in 16.16 is 5 * 65536 = 0x50000.
  expected[3] = 0x50000;
  expected[7] = 0x60000;
  expected[11] = 0x70000;
  EXPECT_EQ(Top(), expected);

  // top x scale keeps the translation: scale x top would double it.
  const float scale[16] = {2, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
  MultiplyMatrix(scale);
  // Multiplying on the right changes only the diagonal here: 2, 0.5 and -1 appear at 0, 5 and 10,
  // while 3, 7 and 11 still hold 5, 6 and 7.
  expected[0] = 2 * kOne;
  expected[5] = kOne / 2;
  expected[10] = -kOne;
  EXPECT_EQ(Top(), expected);
}

TEST_F(FrontEndTest, PushCopiesThePopRestoresAndBothStopAtTheEnds) {
  LoadIdentityMatrix();
  // A pop at depth 0 changes neither the depth nor the matrix.
  PopMatrix();  // at the bottom: nothing
  EXPECT_EQ(softGLState.depth, 0);
  EXPECT_EQ(Top(), Identity());

  const float translate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
  // A push duplicates the top, so depth 1 still reads the identity, and the pop after the
  // translate discards the changed copy.
  PushMatrix();
  EXPECT_EQ(softGLState.depth, 1);
  EXPECT_EQ(Top(), Identity());
  MultiplyMatrix(translate);
  PopMatrix();
  EXPECT_EQ(softGLState.depth, 0);
  EXPECT_EQ(Top(), Identity());

  // Far more pushes than the stack holds: it stops at the last entry and
  // writes nothing beyond the stack.
  softGLState.lightingFlag = 0;
  for (int i = 0; i < 40; ++i) PushMatrix();
  // The depth clamps at kMatrixStackSize - 1. The multiply then changes only that last entry, and
  // 40 pops bring the depth back to 0 with the bottom identity intact.
  EXPECT_EQ(softGLState.depth, kMatrixStackSize - 1);
  EXPECT_EQ(softGLState.lightingFlag, 0);
  MultiplyMatrix(translate);
  for (int i = 0; i < 40; ++i) PopMatrix();
  EXPECT_EQ(softGLState.depth, 0);
  EXPECT_EQ(Top(), Identity());
}

// Each case loads a translation by 9 first, so a LookAt that multiplied instead of replacing would
// leave 9s behind. With eye (1,2,3) the axes stay the identity and the translation is minus the
// eye. Looking along +x, the side axis is (0,0,1) and the third row is (-1,0,0). An eye on the
// centre zeroes all three axes, and up along the view zeroes the side and up rows, leaving only
// -kOne at index 9.
TEST_F(FrontEndTest, LookAtReplacesTheTopWithExactAxes) {
  struct Case {
    const char* name;
    float eye[3], centre[3], up[3];
    Matrix expected;
  } cases[] = {
      {"down -z from the origin", {0, 0, 0}, {0, 0, -1}, {0, 1, 0}, Identity()},
      {"moved eye",
       {1, 2, 3},
       {1, 2, 2},
       {0, 1, 0},
       {kOne, 0, 0, -kOne, 0, kOne, 0, -2 * kOne, 0, 0, kOne, -3 * kOne, 0, 0, 0, kOne}},
      {"looking along +x", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, kOne, 0, 0, kOne, 0, 0, -kOne, 0, 0, 0, 0, 0, 0, kOne}},
      {"eye at the centre", {4, 5, 6}, {4, 5, 6}, {0, 1, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kOne}},
      {"up along the view", {0, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, -kOne, 0, 0, 0, 0, 0, kOne}},
  };
  for (const Case& c : cases) {
    const float translate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 9, 9, 9, 1};
    LoadIdentityMatrix();
    MultiplyMatrix(translate);  // replaced, not multiplied onto
    LookAt(c.eye[0], c.eye[1], c.eye[2], c.centre[0], c.centre[1], c.centre[2], c.up[0], c.up[1], c.up[2]);
    EXPECT_EQ(Top(), c.expected) << c.name;
  }
}

// A camera 300 units away: the squared distance does not fit 32 bits, yet
// the axes stay unit length (within the reciprocal root's 0.5 %) and the
// translation follows the eye.
TEST_F(FrontEndTest, LookAtFromFarAwayKeepsUnitAxes) {
  LookAt(0, 0, 300, 0, 0, 0, 0, 1, 0);
  Matrix m = Top();
  // The tolerance 330 is about 0.5 % of kOne (327.7). The translation's tolerance grows with the
  // 300 units.
  EXPECT_NEAR(m[0], kOne, 330);
  EXPECT_NEAR(m[5], kOne, 330);
  EXPECT_NEAR(m[10], kOne, 330);
  EXPECT_NEAR(m[11], -300 * kOne, 300 * 330);
  // Every entry off the axes and the translation stays exactly zero.
  for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 14}) EXPECT_EQ(m[i], 0) << i;
}

TEST_F(FrontEndTest, OrthoAndFrustumHaveExactElements) {
  // The 2D view: left 0, right 320, bottom 240, top 0, near -1, far 1.
  SetOrthoProjection(0, 320, 240, 0, -1.0f, 1.0f);
  // 2/320 * 65536 = 409.6 truncates to 409, and 2/(0-240) * 65536 = -546.1 truncates to -546.
  // -(r+l)/(r-l) = -1, -(t+b)/(t-b) = 1, -2/(far-near) = -1, and -(far+near)/(far-near) = 0.
  EXPECT_EQ(Projection(), (Matrix{409, 0, 0, -kOne, 0, -546, 0, kOne, 0, 0, -kOne, 0, 0, 0, 0, kOne}));

  SetFrustumProjection(-1.0f, 1.0f, -0.5f, 0.5f, 1.0f, 3.0f);
  // 2n/(r-l) = 1, 2n/(t-b) = 2, -(f+n)/(f-n) = -4/2 = -2 and -2fn/(f-n) = -6/2 = -3, with -1 in
  // row 3.
  EXPECT_EQ(Projection(), (Matrix{kOne, 0, 0, 0, 0, 2 * kOne, 0, 0, 0, 0, -2 * kOne, -3 * kOne, 0, 0, -kOne, 0}));

  // An off-centre frustum puts (r+l)/(r-l) = 2/2 at index 2 and (t+b)/(t-b) = 1/1 at index 6.
  SetFrustumProjection(0.0f, 2.0f, 0.0f, 1.0f, 1.0f, 3.0f);
  EXPECT_EQ(Projection()[2], kOne);
  EXPECT_EQ(Projection()[6], kOne);
}

TEST_F(FrontEndTest, PerspectiveConvertsItsArgumentsForTheBuilder) {
  SetPerspectiveProjection(90.0f, 1.5f, 1.0f, 3.0f);
  int32_t built[16];
  // The reference is built from the same arguments already in 16.16: 1.5 becomes kOne * 3 / 2 =
  // 98304.
  swr::BuildPerspectiveMatrix(built, 90 * kOne, kOne * 3 / 2, kOne, 3 * kOne);
  EXPECT_EQ(Projection(), Matrix(built, built + 16));
  Matrix m = Projection();
  // cot 45 degrees from the quarter-wave table, within 0.5 %.
  EXPECT_NEAR(m[5], kOne, 330);
  // m[0] is the cotangent divided by the aspect, 1/1.5, about 43690. The tolerance 220 is about
  // 0.5 % of that.
  EXPECT_NEAR(m[0], kOne * 2 / 3, 220);
  EXPECT_EQ(m[10], -2 * kOne);
  EXPECT_EQ(m[11], -3 * kOne);
  EXPECT_EQ(m[14], -kOne);
  EXPECT_EQ(m[15], 0);
}

// Degenerate arguments give the identity instead of dividing by zero.
TEST_F(FrontEndTest, DegenerateProjectionsGiveTheIdentity) {
  // set is a plain function pointer, which each captureless lambda below converts to.
  struct Case {
    const char* name;
    void (*set)();
  } cases[] = {
      {"ortho left = right", [] { SetOrthoProjection(5, 5, 0, 10, -1, 1); }},
      {"ortho bottom = top", [] { SetOrthoProjection(0, 10, 7, 7, -1, 1); }},
      {"ortho near = far", [] { SetOrthoProjection(0, 10, 0, 10, 2, 2); }},
      {"frustum left = right", [] { SetFrustumProjection(1, 1, -1, 1, 1, 3); }},
      {"frustum bottom = top", [] { SetFrustumProjection(-1, 1, 2, 2, 1, 3); }},
      {"frustum near = far", [] { SetFrustumProjection(-1, 1, -1, 1, 3, 3); }},
      {"perspective near = far", [] { SetPerspectiveProjection(60, 1.33f, 5, 5); }},
      {"perspective aspect 0", [] { SetPerspectiveProjection(60, 0, 1, 100); }},
      {"perspective fov 0", [] { SetPerspectiveProjection(0, 1, 1, 100); }},
      {"perspective fov NaN", [] { SetPerspectiveProjection(std::numeric_limits<float>::quiet_NaN(), 1, 1, 100); }},
      {"ortho edges beyond 16.16", [] { SetOrthoProjection(INT32_MAX, INT32_MAX - 1, 0, 10, -1, 1); }},
  };
  for (const Case& c : cases) {
    // The projection is filled with the byte 0x55 first, so a setter that returned without writing
    // would fail the identity check.
    std::memset(softGLState.projection, 0x55, sizeof softGLState.projection);
    c.set();
    EXPECT_EQ(Projection(), Identity()) << c.name;
  }
}

}  // namespace
}  // namespace softgl
