// Benchmark geometry shared by the software rasterizer and the Mesa
// reference: deterministic triangle sets at 320x240 in window pixels, each
// vertex with depth, colour and texture coordinates, plus a 64x64 texture
// with keyed texels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace swrbench {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kTextureSize = 64;
constexpr uint16_t kColorKey = 0xF810;

struct BenchVertex {
  float x = 0, y = 0;  // window pixels, y down
  float z = 0;         // 0 near .. 1 far
  float r = 0, g = 0, b = 0;
  float u = 0, v = 0;
};

// One measured case: a triangle list drawn with one set of features.
struct BenchCase {
  std::string name;
  bool colored = false;
  bool textured = false;  // with the colour key
  bool depthTest = false;
  std::vector<BenchVertex> vertices;  // three per triangle, counter-clockwise on screen
  double pixels = 0;                  // covered area of all triangles, in pixels
  int repeats = 1;                    // passes over the list per timing run
};

// Triangles of the given area at random places and angles; a full-screen
// case when area is 0 (two triangles per quad).
std::vector<BenchVertex> MakeTriangles(double area, int count, uint32_t seed);

std::vector<BenchCase> MakeCases();

// RGB565 texels, keyed texels equal to kColorKey.
std::vector<uint16_t> MakeTexture();

}  // namespace swrbench
