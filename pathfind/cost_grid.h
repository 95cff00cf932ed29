// The planner's step costs from a program's cell values: a value of 0 or less,
// and one that is not a finite float, is a wall; every other value v becomes
// v / largest + 1, so the dearest cell costs 2 and every free cell at least 1.
#pragma once

#include <cstdint>

// Fills costs[0..count) from values; walls get blocked. False when no value
// is positive (costs then hold the walls and the raw values, and are unusable).
bool FillCostGrid(const double* values, uint32_t count, float blocked, float* costs);
