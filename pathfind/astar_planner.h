// AStarPlanner: weighted A* over the planner's cost grid, with a fixed
// neighbour order and first-in-first-out ties among equal keys, so a grid
// always yields the same path; closed nodes are reopened when reached more
// cheaply.
#pragma once

#include "pathfind/planner.h"

class AStarPlanner : public Planner {
public:
    // Bits of the diagonal factor: one unit above the float nearest sqrt(2).
    static constexpr float kDiagonalFactor = 1.4142137f;

    void StartSearch() override;
    bool RunSearch() override;

private:
    // The search with the diagonal neighbours visited or not.
    template <bool kDiagonal>
    bool Search();
};
