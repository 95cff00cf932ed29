// The table of the sixteen shader variants (eight varying groups times depth
// test on or off) and their selection. Every variant function is instantiated
// here from its template, so no per-pixel code tests which features are on.
#include "swr/line.h"
#include "swr/point.h"
#include "swr/triangle.h"

namespace swr {

namespace {

template <VaryingGroup G, bool D>
constexpr ShaderVariant MakeVariant() {
  using V = Variant<G, D>;
  ShaderVariant variant;
  variant.group = G;
  variant.depthTest = D;
  variant.varyingCount = V::kCount;
  variant.pointFn = &RasterizerTemplateShaderBase::RasterizePoint<V>;
  variant.lineFn = &RasterizerTemplateShaderBase::RasterizeLine<V>;
  variant.triangleFn = &RasterizerSubdivAffine::RasterizeTriangle<V>;
  return variant;
}

template <VaryingGroup G>
constexpr void AddGroup(ShaderVariant* table) {
  table[static_cast<int>(G) * 2] = MakeVariant<G, false>();
  table[static_cast<int>(G) * 2 + 1] = MakeVariant<G, true>();
}

struct VariantTable {
  ShaderVariant entries[kVaryingGroupCount * 2]{};
  constexpr VariantTable() {
    AddGroup<VaryingGroup::None>(entries);
    AddGroup<VaryingGroup::L>(entries);
    AddGroup<VaryingGroup::C>(entries);
    AddGroup<VaryingGroup::CL>(entries);
    AddGroup<VaryingGroup::T>(entries);
    AddGroup<VaryingGroup::TL>(entries);
    AddGroup<VaryingGroup::TC>(entries);
    AddGroup<VaryingGroup::TCL>(entries);
  }
};

// Built at compile time, so it is ready before any static initialiser runs.
constexpr VariantTable kVariants;

}  // namespace

const ShaderVariant& GetShaderVariant(VaryingGroup group, bool depthTest) {
  return kVariants.entries[(static_cast<int>(group) & 7) * 2 + (depthTest ? 1 : 0)];
}

void SetShaderVariant(RasterizerTemplateShaderBase& rasterizer, VaryingGroup group, bool depthTest) {
  const ShaderVariant& variant = GetShaderVariant(group, depthTest);
  rasterizer.varyingCount = variant.varyingCount;
  rasterizer.lineFn = variant.lineFn;
  rasterizer.pointFn = variant.pointFn;
}

void SetShaderVariant(RasterizerSubdivAffine& rasterizer, VaryingGroup group, bool depthTest) {
  SetShaderVariant(static_cast<RasterizerTemplateShaderBase&>(rasterizer), group, depthTest);
  rasterizer.triangleFn = GetShaderVariant(group, depthTest).triangleFn;
}

}  // namespace swr
