// The eight varying groups (texture coordinates T, vertex colour C, light
// intensity L) and the compile-time description of a shader variant: group
// times depth test. Each variant's code is a template instance of these traits.
#pragma once

#include "swr/fixed.h"

namespace swr {

enum class VaryingGroup : u8 { None = 0, L = 1, C = 2, CL = 3, T = 4, TL = 5, TC = 6, TCL = 7 };
constexpr int kVaryingGroupCount = 8;

constexpr bool GroupHasTexture(VaryingGroup g) { return (static_cast<int>(g) & 4) != 0; }
constexpr bool GroupHasColor(VaryingGroup g) { return (static_cast<int>(g) & 2) != 0; }
constexpr bool GroupHasLight(VaryingGroup g) { return (static_cast<int>(g) & 1) != 0; }
// none 0, L 1, T 2, C 3, TL 3, CL 4, TC 5, TCL 6.
constexpr int GroupVaryingCount(VaryingGroup g) {
  return (GroupHasTexture(g) ? 2 : 0) + (GroupHasColor(g) ? 3 : 0) + (GroupHasLight(g) ? 1 : 0);
}

// The front end's choice for a draw: T needs texture coordinates and a bound
// texture, C vertex colours, L normals with lighting switched on.
constexpr VaryingGroup ChooseVaryingGroup(bool hasTexCoords, bool textureBound, bool hasColors,
                                          bool hasNormals, bool lightingOn) {
  return static_cast<VaryingGroup>(((hasTexCoords && textureBound) ? 4 : 0) | (hasColors ? 2 : 0) |
                                   ((hasNormals && lightingOn) ? 1 : 0));
}

// Traits of one variant: which varyings it carries, where they sit in
// RasterVertex::varying, and whether it tests and writes depth.
template <VaryingGroup G, bool DepthTest>
struct Variant {
  static constexpr VaryingGroup kGroup = G;
  static constexpr bool kDepth = DepthTest;
  static constexpr bool kTexture = GroupHasTexture(G);
  static constexpr bool kColor = GroupHasColor(G);
  static constexpr bool kLight = GroupHasLight(G);
  static constexpr int kCount = GroupVaryingCount(G);
  static constexpr int kU = 0;
  static constexpr int kV = 1;
  static constexpr int kR = kTexture ? 2 : 0;
  static constexpr int kG = kR + 1;
  static constexpr int kB = kR + 2;
  static constexpr int kI = kCount - 1;
  // Varying arrays of this variant; at least one slot so none stays legal C++.
  static constexpr int kSlots = kCount > 0 ? kCount : 1;
};

}  // namespace swr
