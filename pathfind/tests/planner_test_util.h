// Helpers shared by the planner tests: grids, a planner run, path checks and
// a Dijkstra reference over the same cost model.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <queue>
#include <random>
#include <utility>
#include <vector>

#include "pathfind/astar_planner.h"
#include "pathfind/search_math.h"

namespace pathtest {

using Cell = std::pair<int32_t, int32_t>;

struct Grid {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<double> values;

    Grid(int32_t w, int32_t h, double fill) : width(w), height(h), values(size_t(w) * h, fill) {}
    double& At(int32_t x, int32_t y) { return values[size_t(x) + size_t(width) * y]; }
};

inline PlannerParams Params(const Grid& grid, Cell start, Cell goal, float weight) {
    PlannerParams p;
    p.startX = start.first;
    p.startY = start.second;
    p.goalX = goal.first;
    p.goalY = goal.second;
    p.hashBits = 8;
    p.weight = weight;
    p.width = grid.width;
    p.height = grid.height;
    p.cells = grid.values.data();
    return p;
}

// The path from start to goal, read along the parent links.
inline std::vector<Cell> PathOf(const Planner& planner) {
    std::vector<Cell> path;
    for (const Node* n = planner.GetResult(); n != nullptr; n = n->parent) path.insert(path.begin(), {n->x, n->y});
    return path;
}

// Step costs as the planner builds them, computed independently: walls -1.
inline std::vector<float> StepCosts(const Grid& grid) {
    float largest = -1.0f;
    for (double v : grid.values) {
        const float f = static_cast<float>(v);
        if (f > 0.0f && std::isfinite(f) && f > largest) largest = f;
    }
    std::vector<float> costs;
    for (double v : grid.values) {
        const float f = static_cast<float>(v);
        costs.push_back(f > 0.0f && std::isfinite(f) ? NormalisedCost(f, largest) : -1.0f);
    }
    return costs;
}

// Least total cost from start to goal with orthogonal steps, each costing the
// entered cell; -1 when the goal cannot be reached. Sums in float, so use
// costs that are exact in float.
inline float DijkstraCost(const Grid& grid, Cell start, Cell goal) {
    const std::vector<float> costs = StepCosts(grid);
    std::vector<float> best(costs.size(), std::numeric_limits<float>::infinity());
    using Entry = std::pair<float, int32_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    const int32_t first = start.first + grid.width * start.second;
    best[first] = 0.0f;
    queue.push({0.0f, first});
    const int32_t dx[4] = {0, 1, -1, 0};
    const int32_t dy[4] = {-1, 0, 0, 1};
    while (!queue.empty()) {
        const Entry top = queue.top();
        queue.pop();
        if (top.first > best[top.second]) continue;
        const int32_t x = top.second % grid.width;
        const int32_t y = top.second / grid.width;
        if (x == goal.first && y == goal.second) return top.first;
        for (int k = 0; k < 4; ++k) {
            const int32_t nx = x + dx[k];
            const int32_t ny = y + dy[k];
            if (nx < 0 || ny < 0 || nx >= grid.width || ny >= grid.height) continue;
            const int32_t i = nx + grid.width * ny;
            if (costs[i] < 0.0f) continue;
            const float g = top.first + costs[i];
            if (g < best[i]) {
                best[i] = g;
                queue.push({g, i});
            }
        }
    }
    return -1.0f;
}

// Values 1..4 (step costs 1.25, 1.5, 1.75, 2, exact in float) with walls at
// the given share; at least one 4 so the largest value is fixed.
inline Grid RandomGrid(std::mt19937& rng, int32_t w, int32_t h, double wallShare) {
    Grid grid(w, h, 1.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (double& v : grid.values) v = unit(rng) < wallShare ? 0.0 : double(1 + rng() % 4);
    grid.values[rng() % grid.values.size()] = 4.0;
    return grid;
}

}  // namespace pathtest
