// The front end's 4x4 16.16 matrix product, shared by the stack operations
// and the draw (combined matrix := projection x top).
#pragma once

#include <cstdint>

namespace softgl {

// out := a x b, row-major; out may be a or b.
void MatrixProduct(const int32_t* a, const int32_t* b, int32_t* out);

}  // namespace softgl
