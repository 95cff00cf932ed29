// LiteralPlanner: the weighted A* kept in its first, list-based form (an open
// list sorted by f with a linear scan per neighbour, a 256-bucket closed set,
// a pool of nodes handed out in order). Slow, but plainly right: the tests use
// it as the reference whose paths the fast planner must match step for step.
#pragma once

#include <cstdint>

#include "pathfind/fixed_deque.h"
#include "pathfind/node.h"
#include "pathfind/node_factory.h"
#include "pathfind/node_hash_table.h"
#include "pathfind/planner.h"

namespace pathtest {

class LiteralPlanner {
public:
    LiteralPlanner() = default;
    LiteralPlanner(const LiteralPlanner&) = delete;
    LiteralPlanner& operator=(const LiteralPlanner&) = delete;
    ~LiteralPlanner();

    bool SetupGrid(const PlannerParams& params);
    void StartSearch();
    bool RunSearch();
    void ClearSearch();

    const Node* GetResult() const { return result_; }
    float GetResultCost() const { return result_ != nullptr ? result_->g : -1.0f; }
    uint32_t GetOpenCount() const { return openList_.Size(); }
    uint32_t GetClosedCount() const { return closedSet_.CountNodes(); }
    // How often the search moved a node it had already placed: open nodes
    // reached more cheaply, and closed nodes opened again.
    uint64_t UpdatedCount() const { return updated_; }
    uint64_t ReopenedCount() const { return reopened_; }

private:
    float CellCost(int32_t x, int32_t y) const { return costGrid_[x + params_.width * y]; }
    void InsertOrdered(Node* node);
    void FreeCostGrid();

    NodeFactory pool_;
    PlannerParams params_;
    float* costGrid_ = nullptr;
    FixedDeque<Node*> openList_;
    NodeHashTable closedSet_;
    Node* result_ = nullptr;
    uint64_t updated_ = 0;
    uint64_t reopened_ = 0;
};

}  // namespace pathtest
