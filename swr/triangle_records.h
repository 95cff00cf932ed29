// The per-triangle records that the set-up, the edge walk and the row spans
// share: the plane gradients and one stepper per edge. Both use one slot
// layout: 1/w (perspective path only), z (depth-tested variants), then the
// eight varyings (divided by w on the perspective path).
#pragma once

#include "swr/fixed.h"

namespace swr {

constexpr int kInvWSlot = 0;
constexpr int kZSlot = 1;
constexpr int kVaryingSlot = 2;
constexpr int kQuantitySlots = 10;

// Change of every carried quantity per pixel to the right and per row down.
// The set-up writes only the slots its variant carries and nothing reads the
// others, so a plain declaration leaves them unset (zeroing them cost small
// triangles more than their rows); value-initialise ({}) for a zeroed record.
struct PlaneGradients {
  i32 dx[kQuantitySlots];
  i32 dy[kQuantitySlots];
};

// One triangle edge walked row by row with an exact error carry. Its x is the
// first column at or right of the edge on the current row. As with the
// gradients, only carried slots of value and step are ever set.
struct EdgeStepper {
  i32 x = 0;
  i32 xStep = 0;          // floor(dx / dy)
  i32 stepRemainder = 0;  // 16 dx - xStep * 16 dy, in [0, denominator)
  i32 denominator = 0;    // 16 dy
  i32 error = 0;          // in [0, denominator)
  i32 row = 0;
  i32 rowsLeft = 0;
  i32 value[kQuantitySlots];  // quantities at pixel (x, row); left edges only
  // Their change per row: [0] without a carry, [1] with one (one more
  // column, so one more x step); the row picks one by its carry.
  i32 step[2][kQuantitySlots];
  const PlaneGradients* gradients = nullptr;
};

}  // namespace swr
