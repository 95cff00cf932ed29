// The eight process-function instances and their selection.
#include "swr/process_vertices.h"

namespace swr {

namespace {

// Indexed by the group's integer value, so each entry's position must equal the value of the group
// it instantiates.
constexpr VertexProcessor::ProcessFn kProcessFns[kVaryingGroupCount] = {
    &VertexProcessor::ProcessVertices<VaryingGroup::None>, &VertexProcessor::ProcessVertices<VaryingGroup::L>,
    &VertexProcessor::ProcessVertices<VaryingGroup::C>,    &VertexProcessor::ProcessVertices<VaryingGroup::CL>,
    &VertexProcessor::ProcessVertices<VaryingGroup::T>,    &VertexProcessor::ProcessVertices<VaryingGroup::TL>,
    &VertexProcessor::ProcessVertices<VaryingGroup::TC>,   &VertexProcessor::ProcessVertices<VaryingGroup::TCL>,
};

}  // namespace

void SetShaderVariant(VertexProcessor& processor, VaryingGroup group) {
  // Masking with 7 keeps the index inside the eight entries: a group value of 9 would select entry
  // 1.
  processor.process = kProcessFns[static_cast<int>(group) & 7];
}

}  // namespace swr
