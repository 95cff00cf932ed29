// The path command. Its one AStarPlanner lives from the first call on and keeps
// its per-cell tables, so a call allocates only for a grid larger than any
// before; each call ends its search before it returns.
#include "pathfind/find_path.h"

#include "pathfind/astar_planner.h"
#include "runtime/convert.h"

namespace {

// Below 0 counts as 0; 1 and above, and not a number, count as 1.
float ClampWeight(double weight) {
    if (weight < 0.0) return 0.0f;
    if (!(weight < 1.0)) return 1.0f;
    return static_cast<float>(weight);
}

}  // namespace

double FindPath(const ValArray& cost, ValArray& result, double weight, double x1, double y1, double x2,
                double y2) {
    // Commands run on the main thread only.
    static AStarPlanner planner;
    PlannerParams params;
    params.startX = DoubleToInt(x1);
    params.startY = DoubleToInt(y1);
    params.goalX = DoubleToInt(x2);
    params.goalY = DoubleToInt(y2);
    params.diagonalCost = 1;
    params.allowDiagonal = 0;
    params.poolSize = 0;
    params.openCapacity = 0;
    params.hashBits = 8;
    params.weight = ClampWeight(weight);
    // Cell (x, y) is element (x, y, 0, 0): the first x + width * y elements
    // of the storage, whatever further dimensions the array has.
    params.width = cost.d1;
    params.height = cost.d2;
    params.cells = cost.data;
    if (!planner.SetupGrid(params)) return 0.0;

    planner.StartSearch();
    planner.RunSearch();
    const uint32_t n = planner.GetPathLength();
    if (n == 0) {
        planner.ClearSearch();
        ValArrayDim(result, 0, 0, 0, 0);
        return 0.0;
    }
    ValArrayDim(result, n, 2, 0, 0);
    int32_t i = static_cast<int32_t>(n) - 1;
    for (const Node* node = planner.GetResult(); node != nullptr; node = node->parent, --i) {
        *ValArrayElement(result, i, 0) = node->x;
        *ValArrayElement(result, i, 1) = node->y;
    }
    planner.ClearSearch();
    return ValArrayDimSize(result, 0);
}
