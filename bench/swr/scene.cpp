// Deterministic benchmark geometry (see scene.h).
#include "bench/swr/scene.h"

#include <cmath>
#include <random>

namespace swrbench {

// Seeds its own mt19937, so the same area, count and seed always give the same vertex list,
// appended three vertices per triangle.
std::vector<BenchVertex> MakeTriangles(double area, int count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<BenchVertex> out;
  out.reserve(size_t(count) * 3);
  // Each call draws six numbers in a fixed order: z in 0.05..0.95, colour channels in 0..1, and u
  // and v in 0..2 so the texture repeats twice. Reordering these draws changes every later vertex
  // for a given seed.
  auto attributes = [&](BenchVertex& v) {
    v.z = 0.05f + 0.9f * unit(rng);
    v.r = unit(rng);
    v.g = unit(rng);
    v.b = unit(rng);
    v.u = 2.0f * unit(rng);
    v.v = 2.0f * unit(rng);
  };
  // The full-screen case steps i by two, so count still counts triangles: count 100 gives 50 quads
  // of 6 vertices each. Every quad has the same corners but fresh attributes.
  if (area <= 0) {
    for (int i = 0; i < count; i += 2) {
      const float corners[4][2] = {{0, 0}, {0, kHeight}, {kWidth, kHeight}, {kWidth, 0}};
      BenchVertex q[4];
      for (int k = 0; k < 4; ++k) {
        q[k].x = corners[k][0];
        q[k].y = corners[k][1];
        attributes(q[k]);
      }
      // Both halves share the diagonal from (0,0) to (kWidth,kHeight). Traced through the cross
      // test below, each gives +76800 (320*240), the same positive winding as the random
      // triangles.
      for (int k : {0, 1, 2, 0, 2, 3}) out.push_back(q[k]);
    }
    return out;
  }
  // A right triangle with legs l (area l*l/2), turned and placed at random.
  float leg = std::sqrt(float(area) * 2.0f);
  for (int i = 0; i < count; ++i) {
    // The angle is uniform over a full turn, in radians.
    float angle = 6.2831853f * unit(rng);
    float c = std::cos(angle), s = std::sin(angle);
    // The farthest corner lies about 0.75*leg from the centroid, so a centre kept leg away from
    // each edge keeps the triangle on screen. For 200 px, leg is 20 and cx spans 20..300.
    float cx = leg + (kWidth - 2 * leg) * unit(rng);
    float cy = leg + (kHeight - 2 * leg) * unit(rng);
    // These are the corners of a right triangle whose centroid is at the origin (the x offsets sum
    // to zero), so the rotation below turns it about its centre.
    const float shape[3][2] = {{-leg / 3, -leg / 3}, {-leg / 3, 2 * leg / 3}, {2 * leg / 3, -leg / 3}};
    BenchVertex tri[3];
    for (int k = 0; k < 3; ++k) {
      tri[k].x = cx + c * shape[k][0] - s * shape[k][1];
      tri[k].y = cy + s * shape[k][0] + c * shape[k][1];
      attributes(tri[k]);
    }
    // Counter-clockwise on screen (y down): positive doubled area.
    float cross = (tri[2].y - tri[0].y) * (tri[0].x - tri[1].x) - (tri[0].y - tri[1].y) * (tri[2].x - tri[0].x);
    // Swapping corners 1 and 2 reverses the winding, and their attributes move with them. For the
    // unrotated shape the cross is leg*leg, twice the area, for example 16 in the 8 px case.
    if (cross < 0) std::swap(tri[1], tri[2]);
    for (const BenchVertex& v : tri) out.push_back(v);
  }
  return out;
}

// Four sizes times four feature sets make 16 cases. Each size's triangles are built once with
// seeds 1 to 4 in order, and the same list is copied into its four cases.
std::vector<BenchCase> MakeCases() {
  struct Size {
    const char* name;
    double area;
    int count;
    int repeats;
  };
  const Size sizes[] = {
      {"8px", 8, 100000, 3}, {"32px", 32, 100000, 2}, {"200px", 200, 20000, 3}, {"fullscreen", 0, 100, 3}};
  struct Features {
    const char* name;
    bool colored, textured, depthTest;
  };
  const Features features[] = {
      {"none", false, false, false}, {"C", true, false, false}, {"T+key", false, true, false}, {"TC+D", true, true, true}};
  std::vector<BenchCase> cases;
  uint32_t seed = 1;
  for (const Size& size : sizes) {
    std::vector<BenchVertex> vertices = MakeTriangles(size.area, size.count, seed++);
    for (const Features& f : features) {
      BenchCase c;
      c.name = std::string(size.name) + " " + f.name;
      c.colored = f.colored;
      c.textured = f.textured;
      c.depthTest = f.depthTest;
      c.vertices = vertices;
      // A full-screen triangle counts as half the screen: 320*240/2 = 38400 pixels, times 100
      // gives 3,840,000. The 8 px case gives 8*100000 = 800,000.
      c.pixels = (size.area > 0 ? size.area : double(kWidth) * kHeight / 2) * size.count;
      c.repeats = size.repeats;
      cases.push_back(std::move(c));
    }
  }
  return cases;
}

std::vector<uint16_t> MakeTexture() {
  std::vector<uint16_t> texels(kTextureSize * kTextureSize);
  for (int y = 0; y < kTextureSize; ++y) {
    for (int x = 0; x < kTextureSize; ++x) {
      // dx and dy run -8..7 within each 16x16 tile. The test keys the 5x5 block at tile offsets
      // 6..10.
      int dx = (x & 15) - 8, dy = (y & 15) - 8;
      bool keyed = dx * dx + dy * dy < 9;
      // Red scales x from 0..63 down to 0..31. Green is y itself, and blue is the low five bits of
      // x^y.
      uint16_t color = uint16_t(((x * 31 / 63) << 11) | ((y * 63 / 63) << 5) | ((x ^ y) & 31));
      // The lowest bit is flipped so that only the keyed texels equal kColorKey.
      if (color == kColorKey) color ^= 1;
      texels[size_t(y) * kTextureSize + x] = keyed ? kColorKey : color;
    }
  }
  return texels;
}

}  // namespace swrbench
