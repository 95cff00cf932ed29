// Planner set-up, clearing and queries; the search is in AStarPlanner.
#include "pathfind/planner.h"

#include <algorithm>

#include "pathfind/cost_grid.h"
#include "pathfind/reserve_block.h"

Planner::~Planner() {
    delete[] costGrid_;
    delete[] cellNodes_;
}

bool Planner::ParamsUsable(const PlannerParams& params) {
    const int32_t width = params.width;
    const int32_t height = params.height;
    if (params.startX < 0 || params.startX >= width || params.goalX < 0 || params.goalX >= width) return false;
    if (params.startY < 0 || params.startY >= height || params.goalY < 0 || params.goalY >= height) return false;
    if (params.startX == params.goalX && params.startY == params.goalY) return false;
    // Cell indices are x + width * y in int32: a larger grid is refused rather
    // than overflowing the index, the pool size and the open capacity.
    return static_cast<int64_t>(width) * height <= INT32_MAX && params.cells != nullptr;
}

float Planner::ClampWeight(float weight) {
    if (weight < 0.0f) return 0.0f;
    if (!(weight <= 1.0f)) return 1.0f;
    return weight;
}

bool Planner::SetupGrid(const PlannerParams& params) {
    if (!ParamsUsable(params)) return false;
    DropGrid();

    const uint32_t cells = static_cast<uint32_t>(params.width) * static_cast<uint32_t>(params.height);
    ReserveBlock(costGrid_, costRoom_, cells);
    if (!FillCostGrid(params.cells, cells, kBlocked, costGrid_)) return false;

    pool_.ResizePool(params.poolSize != 0 ? params.poolSize : cells);
    // Every cell's entry is 0 whenever no search runs; a new table starts so.
    if (ReserveBlock(cellNodes_, cellRoom_, cells)) std::fill(cellNodes_, cellNodes_ + cells, 0u);
    open_.Resize(params.openCapacity != 0 ? params.openCapacity : cells, cells);

    params_ = params;
    params_.weight = ClampWeight(params.weight);
    result_ = nullptr;
    return true;
}

void Planner::StartSearch() {
    ClearSearchNodes();
}

void Planner::ClearSearch() { ClearSearchNodes(); }

void Planner::ClearSearchNodes() {
    // Only cells of handed-out nodes can have an entry; nodes refused by a
    // full open queue have none and stay counted as handed out.
    if (HasGrid()) {
        const uint32_t taken = pool_.Taken();
        for (uint32_t i = 0; i < taken; ++i) {
            const Node* node = pool_.At(i);
            ForgetNodeOf(CellIndex(node->x, node->y));
        }
    }
    pool_.ReleaseNodes(open_.Size() + closedCount_);
    open_.Clear();
    closedCount_ = 0;
    result_ = nullptr;
}

void Planner::DropGrid() {
    ClearSearchNodes();
    params_ = PlannerParams();
}

void Planner::FreeCostGrid() {
    DropGrid();
    delete[] costGrid_;
    costGrid_ = nullptr;
    costRoom_ = 0;
}

float Planner::GetResultCost() const { return result_ != nullptr ? result_->g : -1.0f; }

uint32_t Planner::GetPathLength() const {
    uint32_t length = 0;
    for (const Node* n = result_; n != nullptr; n = n->parent) ++length;
    return length;
}
