// The fixed table of 162 unit vectors that packed normals, tangents and
// binormals index (the table of the MD2 model format, in its order), and the
// search that maps a direction to its nearest row.
#pragma once

#include <cstdint>

constexpr int kNormalTableRows = 162;

extern const float kNormalTable[kNormalTableRows][3];

// Normalises n when its squared length exceeds 1e-7, then picks the row with
// the smallest |n . (n - row)|; ties go to the later row, an exact match ends
// the search. The zero vector gives row 0.
uint8_t NearestNormalRow(float x, float y, float z);
