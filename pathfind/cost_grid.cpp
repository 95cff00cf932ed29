// Normalising cell values into step costs.
#include "pathfind/cost_grid.h"

#include <cmath>

#include "pathfind/search_math.h"

bool FillCostGrid(const double* values, uint32_t count, float blocked, float* costs) {
    float largest = -1.0f;
    for (uint32_t i = 0; i < count; ++i) {
        const float value = static_cast<float>(values[i]);
        // NaN, and values too large for a float, become walls: they have no
        // usable step cost and would break the ordering of the open list.
        if (value > 0.0f && std::isfinite(value)) {
            costs[i] = value;
            if (value > largest) largest = value;
        } else {
            costs[i] = blocked;
        }
    }
    if (!(largest > 0.0f)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (costs[i] != blocked) costs[i] = NormalisedCost(costs[i], largest);
    }
    return true;
}
