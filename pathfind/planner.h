// Planner: what a grid search needs (the normalised cost grid, the node pool,
// the open queue ordered by f, the per-cell record of open and closed nodes
// and the goal node reached). The search itself is left to a derived class
// such as AStarPlanner. Storage is kept from one set-up to the next.
#pragma once

#include <cstdint>

#include "pathfind/node.h"
#include "pathfind/node_factory.h"
#include "pathfind/open_queue.h"

struct PlannerParams {
    int32_t startX = 0;
    int32_t startY = 0;
    int32_t goalX = 0;
    int32_t goalY = 0;
    uint8_t diagonalCost = 0;    // diagonal steps cost c * 1.4142137 instead of c
    uint8_t allowDiagonal = 0;   // the four diagonal neighbours are expanded
    uint32_t poolSize = 0;       // 0: width * height
    uint32_t openCapacity = 0;   // 0: width * height
    uint32_t hashBits = 0;       // closed-set size exponent; the per-cell table needs none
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

    // Validates params, builds the cost grid and sizes the pool and tables.
    bool SetupGrid(const PlannerParams& params);
    // Puts the start cell into the open queue, after ending any earlier search.
    virtual void StartSearch();
    // True when the search has ended, whether or not the goal was reached.
    virtual bool RunSearch() = 0;
    // Hands every open and closed node back to the pool.
    virtual void ClearSearch();
    // Ends any search and frees the cost grid; the other tables are kept.
    void FreeCostGrid();

    const Node* GetResult() const { return result_; }
    float GetResultCost() const;
    uint32_t GetPathLength() const;
    uint32_t GetOpenCount() const { return open_.Size(); }
    uint32_t GetClosedCount() const { return closedCount_; }

    // Start and goal are distinct cells inside a grid whose cell index fits
    // an int32; the values are given.
    static bool ParamsUsable(const PlannerParams& params);
    // Below 0 counts as 0; above 1, and not a number, count as 1.
    static float ClampWeight(float weight);

protected:
    bool HasGrid() const { return params_.width > 0; }
    uint32_t CellIndex(int32_t x, int32_t y) const {
        return static_cast<uint32_t>(x) + static_cast<uint32_t>(params_.width) * static_cast<uint32_t>(y);
    }
    void SetNodeOf(uint32_t cell, const Node* node) { cellNodes_[cell] = pool_.IndexOf(node) + 1; }
    void ForgetNodeOf(uint32_t cell) { cellNodes_[cell] = 0; }

    NodeFactory pool_;
    PlannerParams params_;
    float* costGrid_ = nullptr;
    OpenQueue open_;
    // Per cell: pool index + 1 of its open or closed node, 0 for none. A cell
    // with a node that is not in the open queue is closed.
    uint32_t* cellNodes_ = nullptr;
    uint32_t closedCount_ = 0;
    Node* result_ = nullptr;

private:
    void ClearSearchNodes();
    // Ends any search and forgets the grid's parameters, keeping the storage.
    void DropGrid();

    uint32_t costRoom_ = 0;
    uint32_t cellRoom_ = 0;
};
