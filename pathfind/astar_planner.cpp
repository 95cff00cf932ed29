// The A* search: pop the least (f, insertion number), test for the goal, relax
// the neighbours in a fixed order, and close the node.
#include "pathfind/astar_planner.h"

#include <cstdlib>
#include <type_traits>
#include <utility>

#include "pathfind/neighbour_steps.h"
#include "pathfind/search_math.h"

namespace {

// The steps visited, as indices into kNeighbourSteps in the visiting order.
template <bool kDiagonal>
using StepOrder = std::conditional_t<kDiagonal, std::integer_sequence<int, 0, 1, 2, 3, 4, 5, 6, 7>,
                                     std::integer_sequence<int, 1, 3, 4, 6>>;

// Visits the steps in order, each with its index as a constant; stops at the
// first visit that returns false.
template <typename Visit, int... kSteps>
bool VisitInOrder(Visit& visit, std::integer_sequence<int, kSteps...>) {
    return (visit(std::integral_constant<int, kSteps>{}) && ...);
}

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
    const float factor = params_.diagonalCost != 0 ? kDiagonalFactor : 1.0f;
    const float w = params_.weight;
    const uint32_t lastX = static_cast<uint32_t>(params_.width - 1);
    const uint32_t lastY = static_cast<uint32_t>(params_.height - 1);
    const int64_t width = params_.width;
    const int64_t goalX = params_.goalX;
    const int64_t goalY = params_.goalY;
    // Locals, since the compiler cannot tell that node stores leave them be.
    const float* const costs = costGrid_;
    uint32_t* const cellNodes = cellNodes_;
    Node* const nodes = pool_.At(0);

    Node* cur = nullptr;
    uint32_t curCell = 0;
    // Relaxes one neighbour of cur; false when the pool is used up.
    auto visit = [&](auto stepIndex) {
        constexpr NeighbourStep step = kNeighbourSteps[decltype(stepIndex)::value];
        const uint32_t x = static_cast<uint32_t>(cur->x);
        const uint32_t y = static_cast<uint32_t>(cur->y);
        if ((step.dx < 0 && x == 0) || (step.dx > 0 && x == lastX)) return true;
        if ((step.dy < 0 && y == 0) || (step.dy > 0 && y == lastY)) return true;
        const uint32_t cell = static_cast<uint32_t>(curCell + step.dx + width * step.dy);
        const float c = costs[cell];
        if (c == kBlocked) return true;
        const int64_t nx = int64_t(x) + step.dx;
        const int64_t ny = int64_t(y) + step.dy;
        const float g = StepCost(cur->g, c, step.diagonal ? factor : 1.0f);
        const int64_t h = std::llabs(goalX - nx) + std::llabs(goalY - ny);
        const float f = BlendKey(g, h, w);

        if (cellNodes[cell] != 0) {
            Node* const node = nodes + (cellNodes[cell] - 1);
            if (g >= node->g) return true;
            node->parent = cur;
            node->g = g;
            node->f = f;
            if (open_.Contains(cell)) {
                // An open node reached more cheaply counts as inserted now.
                open_.Update(cell, f);
                return true;
            }
            // A closed node reached more cheaply is opened again.
            --closedCount_;
            if (!open_.Push(cell, f)) cellNodes[cell] = 0;
            return true;
        }
        Node* const node = pool_.TakeNode();
        if (node == nullptr) return false;
        node->parent = cur;
        node->x = static_cast<int32_t>(nx);
        node->y = static_cast<int32_t>(ny);
        node->f = f;
        node->g = g;
        node->next = nullptr;
        // A full open queue refuses the node, which then stays counted as
        // handed out but belongs to neither set.
        if (open_.Push(cell, f)) cellNodes[cell] = uint32_t(node - nodes) + 1;
        return true;
    };

    while (!open_.Empty()) {
        curCell = open_.Pop();
        cur = nodes + (cellNodes[curCell] - 1);
        if (cur->x == goalX && cur->y == goalY) {
            ++closedCount_;
            result_ = cur;
            return true;
        }
        const bool poolLeft = VisitInOrder(visit, StepOrder<kDiagonal>{});
        // cur is closed; when the pool ran out the search ends without a
        // result, with every node taken open or closed so ClearSearch
        // returns them all.
        ++closedCount_;
        if (!poolLeft) return true;
    }
    return true;
}
