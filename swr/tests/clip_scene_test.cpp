// Geometry far larger than the view, seen in perspective through the whole
// vertex stage, against a rasterization of the same clip-space triangles
// done in double with homogeneous edge functions (no clipping needed there).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "swr/tests/raster_harness.h"
#include "swr/tests/vertex_harness.h"

namespace swr {
namespace {

constexpr i32 kW = 320, kH = 240;

using Matrix = std::array<double, 16>;  // row-major, column vectors

Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix m{};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      for (int k = 0; k < 4; ++k) m[r * 4 + c] += a[r * 4 + k] * b[k * 4 + c];
    }
  }
  return m;
}

// Camera at height `eye` looking down -z, pitched down by `pitch` degrees,
// with a 60 degree vertical field of view, 4:3, near 1, far 2000.
Matrix Camera(double eye, double pitch) {
  const double f = 1.0 / std::tan(30.0 * M_PI / 180.0), n = 1.0, fa = 2000.0;
  Matrix p = {f / (4.0 / 3.0), 0, 0, 0, 0, f, 0, 0, 0, 0, -(fa + n) / (fa - n), -2 * fa * n / (fa - n), 0, 0, -1, 0};
  const double c = std::cos(pitch * M_PI / 180.0), s = std::sin(pitch * M_PI / 180.0);
  Matrix rotate = {1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1};
  Matrix lift = {1, 0, 0, 0, 0, 1, 0, -eye, 0, 0, 1, 0, 0, 0, 0, 1};
  return Multiply(p, Multiply(rotate, lift));
}

struct Point3 {
  double x, y, z;
};

struct Viewport {
  i32 x = 0, y = 0, width = kW, height = kH;
};

// The vertex stage drawing into a 320x240 harness with the None variant.
struct Scene {
  RasterHarness target{kW, kH};
  std::unique_ptr<VertexProcessor> vp = std::make_unique<VertexProcessor>(&target.rasterizer, target.data);
  Matrix fixedMatrix{};  // the 16.16 matrix the stage uses, read back as doubles
  Viewport view;

  explicit Scene(const Matrix& m, Viewport v = {}) : view(v) {
    for (int i = 0; i < 16; ++i) {
      target.data.matrix[i] = i32(std::lround(m[i] * 65536.0));
      fixedMatrix[i] = target.data.matrix[i] / 65536.0;
    }
    vp->SetViewportTransform(view.x, view.y, view.width, view.height);
    vp->SetCullWinding(0);
    target.Select(VaryingGroup::None, false);
    SetShaderVariant(*vp, VaryingGroup::None);
  }

  // Draws triangles (three points each) through DrawIndexedTriangles.
  void Draw(const std::vector<Point3>& points) {
    std::vector<FixedVertex> input;
    for (const Point3& p : points) {
      input.push_back(InputVertex(i32(std::lround(p.x * 65536)), i32(std::lround(p.y * 65536)),
                                  i32(std::lround(p.z * 65536))));
    }
    std::vector<i32> list(points.size());
    for (size_t i = 0; i < list.size(); ++i) list[i] = i32(i);
    vp->SetAttribStream(0, sizeof(FixedVertex), input.data());
    vp->DrawIndexedTriangles(i32(list.size()), list.data());
  }

  // Per pixel: whether the sample point lies on a triangle in front of the
  // eye. Pixel (c, r) samples normalised ((c - cx) / hw, (cy - r) / hh) for
  // the viewport's centre and half sizes in whole pixels; a point
  // p of the screen lies on triangle V when M^-1 (px, py, 1) >= 0 for M the
  // columns (x, y, w) of its clip-space corners.
  std::vector<bool> Reference(const std::vector<Point3>& points) const {
    std::vector<bool> covered(size_t(kW) * kH, false);
    for (size_t t = 0; t + 2 < points.size(); t += 3) {
      double m[3][3];
      for (int k = 0; k < 3; ++k) {
        const Point3& p = points[t + k];
        for (int row = 0; row < 3; ++row) {
          int r = row == 2 ? 3 : row;  // x, y, w
          const double* mr = &fixedMatrix[size_t(r) * 4];
          m[row][k] = mr[0] * p.x + mr[1] * p.y + mr[2] * p.z + mr[3];
        }
      }
      // Adjugate: the sign of the determinant does not matter, only that
      // all three weights agree with it.
      double adj[3][3];
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
          int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
          adj[i][j] = m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1];
        }
      }
      double det = m[0][0] * adj[0][0] + m[0][1] * adj[1][0] + m[0][2] * adj[2][0];
      for (i32 r = 0; r < kH; ++r) {
        for (i32 c = 0; c < kW; ++c) {
          double px = (c - (view.x + view.width / 2)) / double(view.width / 2);
          double py = ((view.y + view.height / 2) - r) / double(view.height / 2);
          bool inside = true;
          for (int i = 0; i < 3 && inside; ++i) inside = (adj[i][0] * px + adj[i][1] * py + adj[i][2]) / det >= 0;
          if (inside) covered[size_t(r) * kW + c] = true;
        }
      }
    }
    return covered;
  }
};

// Whether the reference changes within `reach` pixels of (c, r).
bool NearOutline(const std::vector<bool>& reference, i32 c, i32 r, i32 reach) {
  bool here = reference[size_t(r) * kW + c];
  for (i32 y = std::max(0, r - reach); y <= std::min(kH - 1, r + reach); ++y) {
    for (i32 x = std::max(0, c - reach); x <= std::min(kW - 1, c + reach); ++x) {
      if (reference[size_t(y) * kW + x] != here) return true;
    }
  }
  return false;
}

struct Comparison {
  size_t referenceCount = 0;
  size_t drawnCount = 0;
  size_t mismatched = 0;
  size_t awayFromOutline = 0;  // mismatches more than two pixels from any edge
};

Comparison Compare(const RasterHarness& target, const std::vector<bool>& reference) {
  Comparison out;
  for (i32 r = 0; r < kH; ++r) {
    for (i32 c = 0; c < kW; ++c) {
      bool want = reference[size_t(r) * kW + c];
      bool got = target.color[size_t(r) * kW + c] != kBackground;
      out.referenceCount += want;
      out.drawnCount += got;
      if (want == got) continue;
      ++out.mismatched;
      if (!NearOutline(reference, c, r, 2)) ++out.awayFromOutline;
    }
  }
  return out;
}

std::vector<Point3> GroundQuad(double half) {
  return {{-half, 0, -half}, {-half, 0, half}, {half, 0, half}, {-half, 0, -half}, {half, 0, half}, {half, 0, -half}};
}

TEST(SwrClipScene, GroundQuadLightsWhatTheReferenceLights) {
  struct Case {
    const char* name;
    double eye, pitch, half;
  };
  const Case cases[] = {
      {"level camera, ground of +-500", 2.0, 0.0, 500.0},
      {"camera pitched down 20 degrees", 10.0, 20.0, 500.0},
      {"small ground just around the eye", 1.5, 10.0, 8.0},
      {"ground of +-5000", 3.0, 5.0, 5000.0},
  };
  for (const Case& c : cases) {
    Scene scene(Camera(c.eye, c.pitch));
    std::vector<Point3> quad = GroundQuad(c.half);
    scene.Draw(quad);
    std::vector<bool> reference = scene.Reference(quad);
    Comparison result = Compare(scene.target, reference);
    EXPECT_GT(result.referenceCount, 5000u) << c.name;
    EXPECT_EQ(result.awayFromOutline, 0u) << c.name;
    // A nearly level far edge may gain or lose one whole row to rounding.
    EXPECT_LT(result.mismatched * 50, result.referenceCount) << c.name;
  }
}

TEST(SwrClipScene, HugeTriangleFillsTheView) {
  // 10,000 units wide, 10 units in front of the eye: every corner is far
  // outside the volume and every pixel of the view lies inside it.
  Scene scene(Camera(0.0, 0.0));
  std::vector<Point3> triangle = {{-5000, -5000, -10}, {5000, -5000, -10}, {0, 5000, -10}};
  scene.Draw(triangle);
  EXPECT_EQ(scene.target.DrawnPixels().size(), size_t(kW) * kH);
  // The same in the ground plane below the eye fills what the reference fills.
  Scene ground(Camera(2.0, 0.0));
  std::vector<Point3> flat = {{-10000, 0, 5000}, {10000, 0, 5000}, {0, 0, -10000}};
  ground.Draw(flat);
  Comparison result = Compare(ground.target, ground.Reference(flat));
  EXPECT_GT(result.referenceCount, 30000u);
  EXPECT_EQ(result.awayFromOutline, 0u);
}

TEST(SwrClipScene, ViewportsFarLargerThanTheBufferStillDraw) {
  // The buffer shows a corner or the middle of a 10000 x 10000 viewport:
  // what is clipped must still fit the triangle set-up.
  const Viewport views[] = {{0, 0, 10000, 10000}, {160 - 5000, 120 - 5000, 10000, 10000}, {-9680, 0, 10000, 240}};
  for (const Viewport& view : views) {
    Scene scene(Camera(0.0, 0.0), view);
    std::vector<Point3> cover = {{-5000, -5000, -10}, {5000, -5000, -10}, {0, 5000, -10}};
    scene.Draw(cover);
    EXPECT_EQ(scene.target.DrawnPixels().size(), size_t(kW) * kH) << view.x << "," << view.y;

    Scene ground(Camera(2.0, 0.0), view);
    std::vector<Point3> quad = GroundQuad(500.0);
    ground.Draw(quad);
    Comparison result = Compare(ground.target, ground.Reference(quad));
    EXPECT_EQ(result.awayFromOutline, 0u) << view.x << "," << view.y;
    EXPECT_LT(result.mismatched * 50, std::max<size_t>(result.referenceCount, 1000)) << view.x << "," << view.y;
  }
}

TEST(SwrClipScene, SharedEdgesOfACutGridAreFilledOnce) {
  // A ground grid of 8 x 8 cells reaching far past the view on every side:
  // most triangles are cut, many by several planes. Each triangle is drawn
  // on its own and every pixel counted.
  Scene scene(Camera(4.0, 15.0));
  constexpr int kCells = 8;
  const double half = 400.0, step = 2 * half / kCells;
  std::vector<Point3> all;
  std::vector<int> count(size_t(kW) * kH, 0);
  for (int i = 0; i < kCells; ++i) {
    for (int j = 0; j < kCells; ++j) {
      // Uneven cells: the split diagonal alternates and the corners wobble.
      auto corner = [&](int a, int b) {
        double wobble = ((a * 7 + b * 13) % 5 - 2) * 3.0;
        bool edge = a == 0 || b == 0 || a == kCells || b == kCells;
        return Point3{-half + a * step + (edge ? 0 : wobble), 0, -half + b * step - (edge ? 0 : wobble)};
      };
      Point3 p00 = corner(i, j), p10 = corner(i + 1, j), p01 = corner(i, j + 1), p11 = corner(i + 1, j + 1);
      std::vector<std::vector<Point3>> triangles;
      if ((i + j) % 2 == 0) {
        triangles = {{p00, p01, p11}, {p00, p11, p10}};
      } else {
        triangles = {{p00, p01, p10}, {p10, p01, p11}};
      }
      for (const std::vector<Point3>& t : triangles) {
        std::fill(scene.target.color.begin(), scene.target.color.end(), kBackground);
        scene.Draw(t);
        for (size_t p = 0; p < count.size(); ++p) count[p] += scene.target.color[p] != kBackground;
        all.insert(all.end(), t.begin(), t.end());
      }
    }
  }
  std::vector<bool> reference = scene.Reference(all);
  size_t twice = 0, holes = 0, covered = 0;
  for (i32 r = 0; r < kH; ++r) {
    for (i32 c = 0; c < kW; ++c) {
      int n = count[size_t(r) * kW + c];
      twice += n > 1;
      covered += n > 0;
      if (n == 0 && reference[size_t(r) * kW + c] && !NearOutline(reference, c, r, 2)) ++holes;
    }
  }
  EXPECT_EQ(twice, 0u);
  EXPECT_EQ(holes, 0u);
  EXPECT_GT(covered, 20000u);
}

TEST(SwrClipScene, CutsOnTheLeftAndTopPlanesCoverTheFirstColumnAndRow) {
  // Triangles reaching past the left and top of the view at many depths:
  // where the whole shape covers column 0 or row 0 of the view, so must
  // the cut one.
  for (int k = 0; k < 24; ++k) {
    double depth = 2.0 + k * 37.5;
    Scene scene(Camera(0.0, 0.0));
    double reach = depth * 3.0;
    std::vector<Point3> triangle = {{-reach, -depth * 0.3, -depth}, {depth * 0.2, -depth * 0.25, -depth * 1.02},
                                    {-reach * 0.5, reach, -depth * 0.98}};
    scene.Draw(triangle);
    std::vector<bool> reference = scene.Reference(triangle);
    for (i32 r = 0; r < kH; ++r) {
      if (reference[size_t(r) * kW] && !NearOutline(reference, 0, r, 1)) {
        EXPECT_NE(scene.target.Color(0, r), kBackground) << "depth " << depth << " row " << r;
      }
    }
    for (i32 c = 0; c < kW; ++c) {
      if (reference[size_t(c)] && !NearOutline(reference, c, 0, 1)) {
        EXPECT_NE(scene.target.Color(c, 0), kBackground) << "depth " << depth << " column " << c;
      }
    }
  }
}

}  // namespace
}  // namespace swr
