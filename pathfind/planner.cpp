// Planner set-up, clearing and queries; the search is in AStarPlanner.
#include "pathfind/planner.h"

#include <cmath>

#include "pathfind/search_math.h"

Planner::~Planner() {
    ClearSearchNodes();
    FreeCostGrid();
}

bool Planner::SetupGrid(const PlannerParams& params) {
    const int32_t width = params.width;
    const int32_t height = params.height;
    if (params.startX < 0 || params.startX >= width || params.goalX < 0 || params.goalX >= width) return false;
    if (params.startY < 0 || params.startY >= height || params.goalY < 0 || params.goalY >= height) return false;
    if (params.startX == params.goalX && params.startY == params.goalY) return false;
    // Cell indices are x + width * y in int32: a larger grid is refused rather
    // than overflowing the index, the pool size and the open-list capacity.
    const int64_t cellCount = static_cast<int64_t>(width) * height;
    if (cellCount > INT32_MAX || params.cells == nullptr) return false;

    FreeCostGrid();
    const uint32_t cells = static_cast<uint32_t>(cellCount);
    costGrid_ = new float[cells];

    float largest = -1.0f;
    for (uint32_t i = 0; i < cells; ++i) {
        const float value = static_cast<float>(params.cells[i]);
        // NaN, and values too large for a float, become walls: they have no
        // usable step cost and would break the ordering of the open list.
        if (value > 0.0f && std::isfinite(value)) {
            costGrid_[i] = value;
            if (value > largest) largest = value;
        } else {
            costGrid_[i] = kBlocked;
        }
    }
    if (!(largest > 0.0f)) return false;
    for (uint32_t i = 0; i < cells; ++i) {
        if (costGrid_[i] != kBlocked) costGrid_[i] = NormalisedCost(costGrid_[i], largest);
    }

    pool_.ResizePool(params.poolSize != 0 ? params.poolSize : cells);
    openList_.Resize(params.openCapacity != 0 ? params.openCapacity : cells);
    closedSet_.ResizeBuckets(params.hashBits);

    params_ = params;
    result_ = nullptr;
    // A weight that is not a number counts as 1, as the path command does.
    if (params_.weight < 0.0f) params_.weight = 0.0f;
    if (!(params_.weight <= 1.0f)) params_.weight = 1.0f;
    return true;
}

void Planner::StartSearch() { result_ = nullptr; }

void Planner::ClearSearch() { ClearSearchNodes(); }

void Planner::ClearSearchNodes() {
    const uint32_t open = openList_.Size();
    for (uint32_t i = 0; i < open; ++i) {
        if (openList_.At(i) != nullptr) pool_.ReleaseNode();
    }
    openList_.Clear();
    closedSet_.ReturnNodesToPool(pool_);
    result_ = nullptr;
}

void Planner::FreeCostGrid() {
    if (costGrid_ == nullptr) return;
    delete[] costGrid_;
    costGrid_ = nullptr;
    params_ = PlannerParams();
    result_ = nullptr;
}

float Planner::GetResultCost() const { return result_ != nullptr ? result_->g : -1.0f; }

uint32_t Planner::GetPathLength() const {
    uint32_t length = 0;
    for (const Node* n = result_; n != nullptr; n = n->parent) ++length;
    return length;
}

void Planner::InsertOrdered(Node* node) {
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
    // A full list refuses the node; it then stays counted as handed out.
    openList_.InsertAt(lo, node);
}
