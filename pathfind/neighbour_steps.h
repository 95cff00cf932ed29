// The neighbours of a cell in the order the search visits them: the order
// decides which of several equal paths is found.
#pragma once

#include <cstdint>

struct NeighbourStep {
    int32_t dx;
    int32_t dy;
    bool diagonal;
};

constexpr NeighbourStep kNeighbourSteps[8] = {
    {-1, -1, true}, {0, -1, false}, {1, -1, true}, {1, 0, false},
    {-1, 0, false}, {-1, 1, true},  {0, 1, false}, {1, 1, true},
};
