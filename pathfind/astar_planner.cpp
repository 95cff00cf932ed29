// The A* search: pop the smallest f, test for the goal, relax the neighbours
// in a fixed order, and close the node.
#include "pathfind/astar_planner.h"

#include <cstdlib>

#include "pathfind/search_math.h"

namespace {

struct Step {
    int32_t dx;
    int32_t dy;
    bool diagonal;
};

// The order in which neighbours are visited decides among equal paths.
constexpr Step kSteps[8] = {
    {-1, -1, true}, {0, -1, false}, {1, -1, true}, {1, 0, false},
    {-1, 0, false}, {-1, 1, true},  {0, 1, false}, {1, 1, true},
};

}  // namespace

void AStarPlanner::StartSearch() {
    Planner::StartSearch();
    Node* start = pool_.TakeNode();
    // An unsized pool gives no node; the search then ends at once with no result.
    if (start == nullptr) return;
    start->parent = nullptr;
    start->next = nullptr;
    start->x = params_.startX;
    start->y = params_.startY;
    start->g = 0.0f;
    openList_.PushBack(start);
}

bool AStarPlanner::RunSearch() {
    const float factor = params_.diagonalCost != 0 ? kDiagonalFactor : 1.0f;
    const float w = params_.weight;
    const bool allowDiagonal = params_.allowDiagonal != 0;
    NodeHashTable::Iterator closed(&closedSet_);

    while (!openList_.Empty()) {
        Node* cur = openList_.Back();
        openList_.PopBack();
        if (cur->x == params_.goalX && cur->y == params_.goalY) {
            closedSet_.InsertNode(cur);
            result_ = cur;
            return true;
        }
        for (const Step& step : kSteps) {
            if (step.diagonal && !allowDiagonal) continue;
            const int32_t nx = cur->x + step.dx;
            const int32_t ny = cur->y + step.dy;
            if (nx < 0 || nx >= params_.width || ny < 0 || ny >= params_.height) continue;
            const float c = CellCost(nx, ny);
            if (c == kBlocked) continue;
            const float g = StepCost(cur->g, c, step.diagonal ? factor : 1.0f);
            const int64_t h = std::llabs(static_cast<int64_t>(params_.goalX) - nx) +
                              std::llabs(static_cast<int64_t>(params_.goalY) - ny);
            const float f = BlendKey(g, h, w);

            Node* node = closed.FindNode(nx, ny);
            if (node != nullptr) {
                if (g >= node->g) continue;
                closed.Erase();
            } else {
                // The most recently inserted cheap nodes sit at the back.
                uint32_t i = openList_.Size();
                while (i > 0 && !(openList_.At(i - 1)->x == nx && openList_.At(i - 1)->y == ny)) --i;
                if (i > 0) {
                    node = openList_.At(i - 1);
                    if (g >= node->g) continue;
                    openList_.EraseAt(i - 1);
                } else {
                    node = pool_.TakeNode();
                    if (node == nullptr) {
                        // Pool used up: end without a result, with every node
                        // taken open or closed so ClearSearch returns them all.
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
