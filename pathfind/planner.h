// Planner: what a grid search needs (the normalised cost grid, the node pool,
// the open list sorted by f, the closed set and the goal node reached). The
// search itself is left to a derived class such as AStarPlanner.
#pragma once

#include <cstdint>

#include "pathfind/fixed_deque.h"
#include "pathfind/node.h"
#include "pathfind/node_factory.h"
#include "pathfind/node_hash_table.h"

struct PlannerParams {
    int32_t startX = 0;
    int32_t startY = 0;
    int32_t goalX = 0;
    int32_t goalY = 0;
    uint8_t diagonalCost = 0;    // diagonal steps cost c * 1.4142137 instead of c
    uint8_t allowDiagonal = 0;   // the four diagonal neighbours are expanded
    uint32_t poolSize = 0;       // 0: width * height
    uint32_t openCapacity = 0;   // 0: width * height
    uint32_t hashBits = 0;       // closed-set size exponent (at most 24, even)
    float weight = 0.0f;         // 0: cost so far alone .. 1: estimate alone
    int32_t width = 0;
    int32_t height = 0;
    const double* cells = nullptr;  // width * height values, read only at set-up
};

class Planner {
public:
    // A blocked cell holds exactly this step cost.
    static constexpr float kBlocked = -1.0f;

    Planner() = default;
    Planner(const Planner&) = delete;
    Planner& operator=(const Planner&) = delete;
    virtual ~Planner();

    // Validates params, builds the cost grid and sizes the pool and lists.
    bool SetupGrid(const PlannerParams& params);
    virtual void StartSearch();
    // True when the search has ended, whether or not the goal was reached.
    virtual bool RunSearch() = 0;
    // Hands every open and closed node back to the pool.
    virtual void ClearSearch();
    void FreeCostGrid();

    const Node* GetResult() const { return result_; }
    float GetResultCost() const;
    uint32_t GetPathLength() const;
    uint32_t GetOpenCount() const { return openList_.Size(); }
    uint32_t GetClosedCount() const { return closedSet_.CountNodes(); }

protected:
    float CellCost(int32_t x, int32_t y) const { return costGrid_[x + params_.width * y]; }
    // Puts node in front of every open node of equal f: ties leave first in, first out.
    void InsertOrdered(Node* node);

    NodeFactory pool_;
    PlannerParams params_;
    float* costGrid_ = nullptr;
    FixedDeque<Node*> openList_;
    NodeHashTable closedSet_;
    Node* result_ = nullptr;

private:
    void ClearSearchNodes();
};
