// The A* search: pop the least (f, insertion number), test for the goal, relax
// the neighbours in a fixed order, and close the node.
#include "pathfind/astar_planner.h"

#include <cstdlib>

#include "pathfind/neighbour_steps.h"
#include "pathfind/search_math.h"

namespace {

template <bool kDiagonal>
struct StepsOf {
    static constexpr const NeighbourStep* steps = kOrthogonalSteps;
    static constexpr int count = 4;
};
template <>
struct StepsOf<true> {
    static constexpr const NeighbourStep* steps = kNeighbourSteps;
    static constexpr int count = 8;
};

}  // namespace

void AStarPlanner::StartSearch() {
    Planner::StartSearch();
    if (!HasGrid()) return;
    Node* start = pool_.TakeNode();
    // An unsized pool gives no node; the search then ends at once with no result.
    if (start == nullptr) return;
    start->parent = nullptr;
    start->next = nullptr;
    start->x = params_.startX;
    start->y = params_.startY;
    start->g = 0.0f;
    const uint32_t cell = CellIndex(start->x, start->y);
    // The start leaves before anything is compared with it, so its f is not set.
    if (open_.Push(cell, 0.0f)) SetNodeOf(cell, start);
}

bool AStarPlanner::RunSearch() {
    return params_.allowDiagonal != 0 ? Search<true>() : Search<false>();
}

template <bool kDiagonal>
bool AStarPlanner::Search() {
    const NeighbourStep* const steps = StepsOf<kDiagonal>::steps;
    constexpr int stepCount = StepsOf<kDiagonal>::count;
    const float factor = params_.diagonalCost != 0 ? kDiagonalFactor : 1.0f;
    const float w = params_.weight;
    const int32_t width = params_.width;
    const int32_t height = params_.height;
    const int64_t goalX = params_.goalX;
    const int64_t goalY = params_.goalY;
    // Locals, since the compiler cannot tell that node stores leave them be.
    const float* const costs = costGrid_;
    uint32_t* const cellNodes = cellNodes_;
    Node* const nodes = pool_.At(0);
    int64_t offsets[stepCount];
    for (int s = 0; s < stepCount; ++s) offsets[s] = steps[s].dx + int64_t(width) * steps[s].dy;

    while (!open_.Empty()) {
        const uint32_t curCell = open_.Pop();
        Node* const cur = nodes + (cellNodes[curCell] - 1);
        const int32_t x = cur->x;
        const int32_t y = cur->y;
        if (x == goalX && y == goalY) {
            ++closedCount_;
            result_ = cur;
            return true;
        }
        for (int s = 0; s < stepCount; ++s) {
            const NeighbourStep& step = steps[s];
            const int32_t nx = x + step.dx;
            const int32_t ny = y + step.dy;
            if (nx < 0 || nx >= width || ny < 0 || ny >= height) continue;
            const uint32_t cell = uint32_t(curCell + offsets[s]);
            const float c = costs[cell];
            if (c == kBlocked) continue;
            const float g = StepCost(cur->g, c, step.diagonal ? factor : 1.0f);
            const int64_t h = std::llabs(goalX - nx) + std::llabs(goalY - ny);
            const float f = BlendKey(g, h, w);

            if (cellNodes[cell] != 0) {
                Node* const node = nodes + (cellNodes[cell] - 1);
                if (g >= node->g) continue;
                node->parent = cur;
                node->g = g;
                node->f = f;
                if (open_.Contains(cell)) {
                    // An open node reached more cheaply counts as inserted now.
                    open_.Update(cell, f);
                    continue;
                }
                // A closed node reached more cheaply is opened again.
                --closedCount_;
                if (!open_.Push(cell, f)) cellNodes[cell] = 0;
                continue;
            }
            Node* const node = pool_.TakeNode();
            if (node == nullptr) {
                // Pool used up: end without a result, with every node taken
                // open or closed so ClearSearch returns them all.
                ++closedCount_;
                return true;
            }
            node->parent = cur;
            node->x = nx;
            node->y = ny;
            node->f = f;
            node->g = g;
            node->next = nullptr;
            // A full open queue refuses the node, which then stays counted as
            // handed out but belongs to neither set.
            if (open_.Push(cell, f)) cellNodes[cell] = uint32_t(node - nodes) + 1;
        }
        ++closedCount_;
    }
    return true;
}
