// The list-based reference planner: every container used as its first form
// used it, so its pop order is the one the fast planner must reproduce.
#include "pathfind/tests/literal_planner.h"

#include <cstdlib>

#include "pathfind/astar_planner.h"
#include "pathfind/cost_grid.h"
#include "pathfind/neighbour_steps.h"
#include "pathfind/search_math.h"

namespace pathtest {

// Nodes go back to the pool before the grid and parameters are dropped.
LiteralPlanner::~LiteralPlanner() {
    ClearSearch();
    FreeCostGrid();
}

// Unlike Planner::SetupGrid, this frees the cost grid and allocates it anew on every call, and it
// sizes the closed set from hashBits.
bool LiteralPlanner::SetupGrid(const PlannerParams& params) {
    if (!Planner::ParamsUsable(params)) return false;
    FreeCostGrid();
    const uint32_t cells = static_cast<uint32_t>(params.width) * static_cast<uint32_t>(params.height);
    costGrid_ = new float[cells];
    if (!FillCostGrid(params.cells, cells, Planner::kBlocked, costGrid_)) return false;

    pool_.ResizePool(params.poolSize != 0 ? params.poolSize : cells);
    openList_.Resize(params.openCapacity != 0 ? params.openCapacity : cells);
    closedSet_.ResizeBuckets(params.hashBits);

    params_ = params;
    params_.weight = Planner::ClampWeight(params.weight);
    result_ = nullptr;
    return true;
}

// An earlier search is not cleared here, so ClearSearch must come first; with the pool empty the
// open list stays empty and RunSearch ends at once without a result.
void LiteralPlanner::StartSearch() {
    result_ = nullptr;
    Node* start = pool_.TakeNode();
    if (start == nullptr) return;
    start->parent = nullptr;
    start->next = nullptr;
    start->x = params_.startX;
    start->y = params_.startY;
    start->g = 0.0f;
    openList_.PushBack(start);
}

// Returns true in every case; result_ is set only when the goal is popped, so a null result means
// no path or an exhausted pool.
bool LiteralPlanner::RunSearch() {
    const float factor = params_.diagonalCost != 0 ? AStarPlanner::kDiagonalFactor : 1.0f;
    const float w = params_.weight;
    const bool allowDiagonal = params_.allowDiagonal != 0;
    NodeHashTable::Iterator closed(&closedSet_);

    while (!openList_.Empty()) {
        // The list is sorted by falling f, so the back holds the lowest f.
        Node* cur = openList_.Back();
        openList_.PopBack();
        if (cur->x == params_.goalX && cur->y == params_.goalY) {
            closedSet_.InsertNode(cur);
            result_ = cur;
            return true;
        }
        for (const NeighbourStep& step : kNeighbourSteps) {
            if (step.diagonal && !allowDiagonal) continue;
            const int32_t nx = cur->x + step.dx;
            const int32_t ny = cur->y + step.dy;
            if (nx < 0 || nx >= params_.width || ny < 0 || ny >= params_.height) continue;
            const float c = CellCost(nx, ny);
            if (c == Planner::kBlocked) continue;
            const float g = StepCost(cur->g, c, step.diagonal ? factor : 1.0f);
            const int64_t h = std::llabs(static_cast<int64_t>(params_.goalX) - nx) +
                              std::llabs(static_cast<int64_t>(params_.goalY) - ny);
            const float f = BlendKey(g, h, w);

            // A closed node on this cell is taken out and reopened only for a lower g; FindNode
            // leaves the iterator on it for Erase.
            Node* node = closed.FindNode(nx, ny);
            if (node != nullptr) {
                if (g >= node->g) continue;
                closed.Erase();
                ++reopened_;
            } else {
                uint32_t i = openList_.Size();
                while (i > 0 && !(openList_.At(i - 1)->x == nx && openList_.At(i - 1)->y == ny)) --i;
                if (i > 0) {
                    node = openList_.At(i - 1);
                    if (g >= node->g) continue;
                    openList_.EraseAt(i - 1);
                    ++updated_;
                } else {
                    node = pool_.TakeNode();
                    // With the pool exhausted the search stops without a result; cur is still
                    // closed, so ClearSearch returns it to the pool.
                    if (node == nullptr) {
                        closedSet_.InsertNode(cur);
                        return true;
                    }
                    node->x = nx;
                    node->y = ny;
                    node->next = nullptr;
                }
            }
            node->parent = cur;
            node->g = g;
            node->f = f;
            InsertOrdered(node);
        }
        closedSet_.InsertNode(cur);
    }
    return true;
}

void LiteralPlanner::ClearSearch() {
    const uint32_t open = openList_.Size();
    // Each non-null open entry is one node handed back; the closed set returns the rest.
    for (uint32_t i = 0; i < open; ++i) {
        if (openList_.At(i) != nullptr) pool_.ReleaseNode();
    }
    openList_.Clear();
    closedSet_.ReturnNodesToPool(pool_);
    result_ = nullptr;
}

void LiteralPlanner::FreeCostGrid() {
    delete[] costGrid_;
    costGrid_ = nullptr;
    params_ = PlannerParams();
    result_ = nullptr;
}

// A node goes in front of every node of equal f; nodes leave from the back.
void LiteralPlanner::InsertOrdered(Node* node) {
    // Binary search for the first index whose f is not above the node's: with f 9, 5, 5, 3 and a
    // new 5, lo ends at 1, so the older 5s stay nearer the back and leave first.
    uint32_t lo = 0;
    uint32_t hi = openList_.Size();
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (openList_.At(mid)->f > node->f) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    openList_.InsertAt(lo, node);
}

}  // namespace pathtest
