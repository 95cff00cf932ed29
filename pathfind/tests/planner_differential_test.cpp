// The heap-based planner against the list-based reference planner: on seeded
// grids of every kind both must find the same path, node for node with the
// same costs, and leave the same numbers of open and closed nodes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "bench/pathfind_grids.h"
#include "pathfind/tests/literal_planner.h"
#include "pathfind/tests/planner_test_util.h"

namespace {

using namespace pathtest;

struct Outcome {
    bool ready = false;
    std::vector<std::tuple<int32_t, int32_t, float>> path;  // cell and g, start first
    uint32_t open = 0;
    uint32_t closed = 0;

    bool operator==(const Outcome& o) const {
        return ready == o.ready && path == o.path && open == o.open && closed == o.closed;
    }
};

template <typename P>
Outcome Search(P& planner, const PlannerParams& params, bool setUp = true) {
    Outcome out;
    out.ready = !setUp || planner.SetupGrid(params);
    if (!out.ready) return out;
    planner.StartSearch();
    EXPECT_TRUE(planner.RunSearch());
    for (const Node* n = planner.GetResult(); n != nullptr; n = n->parent) {
        out.path.insert(out.path.begin(), {n->x, n->y, n->g});
    }
    out.open = planner.GetOpenCount();
    out.closed = planner.GetClosedCount();
    return out;
}

std::string Describe(const Grid& grid, const PlannerParams& p) {
    std::string s = std::to_string(grid.width) + "x" + std::to_string(grid.height) + " from (" +
                    std::to_string(p.startX) + "," + std::to_string(p.startY) + ") to (" + std::to_string(p.goalX) +
                    "," + std::to_string(p.goalY) + ") w " + std::to_string(p.weight) + " diagonal " +
                    std::to_string(p.allowDiagonal) + "/" + std::to_string(p.diagonalCost) + " pool " +
                    std::to_string(p.poolSize) + " open " + std::to_string(p.openCapacity) + "\n";
    for (int32_t y = 0; y < grid.height && grid.width * grid.height <= 400; ++y) {
        for (int32_t x = 0; x < grid.width; ++x) s += std::to_string(grid.values[size_t(x + grid.width * y)]) + " ";
        s += "\n";
    }
    return s;
}

Grid FromBench(const BenchGrid& b) {
    Grid grid(b.size, b.size, 0.0);
    grid.values = b.values;
    return grid;
}

// Grid kinds: every one with its own way of making ties, walls and detours.
enum Kind { kUniform, kTwoCosts, kNineCosts, kRealCosts, kWalls, kMaze, kWalledGoal, kLine, kKinds };

Grid MakeKind(Kind kind, std::mt19937& rng) {
    const int32_t w = 2 + int32_t(rng() % 30);
    const int32_t h = 1 + int32_t(rng() % 30);
    Grid grid(w, h, 1.0);
    switch (kind) {
        case kUniform:
            grid = Grid(w, h, double(1 + rng() % 7) / 2.0);
            break;
        case kTwoCosts:
            for (double& v : grid.values) v = double(1 + rng() % 2);
            break;
        case kNineCosts:
            for (double& v : grid.values) v = double(1 + rng() % 9);
            break;
        case kRealCosts: {
            std::uniform_real_distribution<double> value(0.01, 10.0);
            for (double& v : grid.values) v = value(rng);
            break;
        }
        case kWalls:
            grid = RandomGrid(rng, w, h, 0.1 + 0.05 * double(rng() % 8));
            break;
        case kMaze:
            grid = FromBench(MakeGrid("maze", 7 + int32_t(rng() % 30), rng()));
            break;
        case kWalledGoal:
            // A ring of walls round a cell the search is sent to.
            grid = RandomGrid(rng, std::max(w, 3), std::max(h, 3), 0.1);
            break;
        case kLine:
            grid = rng() % 2 ? Grid(2 + int32_t(rng() % 60), 1, 1.0) : Grid(1, 2 + int32_t(rng() % 60), 1.0);
            for (double& v : grid.values) v = rng() % 8 == 0 ? 0.0 : double(1 + rng() % 3);
            break;
        case kKinds:
            break;
    }
    return grid;
}

Cell RandomCell(const Grid& grid, std::mt19937& rng, bool freeOnly) {
    for (int tries = 0; tries < 100; ++tries) {
        const Cell c{int32_t(rng() % uint32_t(grid.width)), int32_t(rng() % uint32_t(grid.height))};
        if (!freeOnly || grid.values[size_t(c.first + grid.width * c.second)] > 0) return c;
    }
    return {0, 0};
}

PlannerParams RandomSearch(Kind kind, Grid& grid, std::mt19937& rng) {
    Cell start = RandomCell(grid, rng, kind == kMaze);
    Cell goal = RandomCell(grid, rng, kind == kMaze);
    if (goal == start) goal = {(start.first + 1) % grid.width, (start.second + (grid.width == 1)) % grid.height};
    if (kind == kWalledGoal) {
        for (int32_t dy = -1; dy <= 1; ++dy) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const int32_t x = goal.first + dx, y = goal.second + dy;
                if ((dx || dy) && x >= 0 && y >= 0 && x < grid.width && y < grid.height && Cell{x, y} != start) {
                    grid.At(x, y) = 0.0;
                }
            }
        }
    }
    // Now and then the start or the goal itself is a wall.
    if (rng() % 10 == 0) grid.At(start.first, start.second) = 0.0;
    if (rng() % 10 == 0) grid.At(goal.first, goal.second) = 0.0;
    grid.values[rng() % grid.values.size()] = 4.0;  // keep one free cell

    static const float kWeights[] = {0.0f, 0.25f, 0.5f, 0.5f, 0.6f, 0.8f, 0.9f, 1.0f};
    PlannerParams p = Params(grid, start, goal, kWeights[rng() % 8]);
    if (rng() % 8 == 0) p.weight = std::uniform_real_distribution<float>(0.0f, 1.0f)(rng);
    if (rng() % 4 == 0) {
        p.allowDiagonal = 1;
        p.diagonalCost = uint8_t(rng() % 2);
    }
    return p;
}

TEST(PathPlannerDifferential, SamePathsOnSeededGridsOfEveryKind) {
    std::mt19937 rng(8101);
    AStarPlanner reused;  // one planner for every grid: its kept storage must not leak state
    uint64_t updated = 0, reopened = 0;
    int reached = 0, unreached = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        const Kind kind = Kind(trial % kKinds);
        Grid grid = MakeKind(kind, rng);
        const PlannerParams p = RandomSearch(kind, grid, rng);
        LiteralPlanner literal;
        const Outcome expected = Search(literal, p);
        AStarPlanner fresh;
        const Outcome got = Search(fresh, p);
        ASSERT_EQ(got, expected) << "trial " << trial << " kind " << kind << "\n" << Describe(grid, p);
        ASSERT_EQ(Search(reused, p), expected) << "trial " << trial << " (reused planner)";
        reused.ClearSearch();
        updated += literal.UpdatedCount();
        reopened += literal.ReopenedCount();
        (expected.path.empty() ? unreached : reached) += 1;
    }
    // The sample moves many nodes after placing them, where the order of
    // equal keys after an update shows, and has both outcomes often.
    EXPECT_GT(updated, 10000u);
    EXPECT_GT(reopened, 1000u);
    EXPECT_GT(reached, 2000);
    EXPECT_GT(unreached, 400);
}

// Large uniform grids are all ties: every equal route is open at once, and
// only the insertion order decides which one is found.
TEST(PathPlannerDifferential, SamePathsWhereEveryRouteTies) {
    for (int32_t size : {17, 64, 96}) {
        Grid grid(size, size, 1.0);
        for (float w : {0.0f, 0.5f, 0.75f, 1.0f}) {
            for (uint8_t diagonal : {0, 1}) {
                PlannerParams p = Params(grid, {size / 3, size - 1}, {size - 1, 0}, w);
                p.allowDiagonal = diagonal;
                LiteralPlanner literal;
                AStarPlanner fast;
                ASSERT_EQ(Search(fast, p), Search(literal, p)) << size << " " << w << " " << int(diagonal);
            }
        }
    }
}

// Bench-sized kinds at a size where the reference still runs quickly.
TEST(PathPlannerDifferential, SamePathsOnLargerGrids) {
    for (const char* kind : {"uniform", "random", "walls25", "maze"}) {
        for (uint32_t seed : {1u, 2u}) {
            const BenchGrid b = MakeGrid(kind, 128, seed);
            const Grid grid = FromBench(b);
            for (float w : {0.0f, 0.5f, 0.9f}) {
                PlannerParams p = Params(grid, {b.startX, b.startY}, {b.goalX, b.goalY}, w);
                LiteralPlanner literal;
                AStarPlanner fast;
                const Outcome expected = Search(literal, p);
                ASSERT_FALSE(expected.path.empty()) << kind;
                ASSERT_EQ(Search(fast, p), expected) << kind << " seed " << seed << " w " << w;
            }
        }
    }
}

// Small pools run out and small open lists refuse nodes, which then belong to
// neither set; both planners must agree on that and on the search after a clear.
TEST(PathPlannerDifferential, SameResultsWithSmallPoolsAndOpenLists) {
    std::mt19937 rng(8102);
    int exhausted = 0;
    for (int trial = 0; trial < 600; ++trial) {
        const Kind kind = Kind(trial % kKinds);
        Grid grid = MakeKind(kind, rng);
        PlannerParams p = RandomSearch(kind, grid, rng);
        const uint32_t cells = uint32_t(grid.width * grid.height);
        if (trial % 2 == 0) p.poolSize = 1 + rng() % cells;
        if (trial % 3 != 2) p.openCapacity = 1 + rng() % std::min(cells, 12u);
        LiteralPlanner literal;
        AStarPlanner fast;
        const std::string what = "trial " + std::to_string(trial) + "\n" + Describe(grid, p);
        const Outcome first = Search(literal, p);
        ASSERT_EQ(Search(fast, p), first) << what;
        if (first.ready && first.path.empty()) ++exhausted;
        // Cleared but not set up again: refused nodes stay counted as taken.
        literal.ClearSearch();
        fast.ClearSearch();
        ASSERT_EQ(Search(fast, p, false), Search(literal, p, false)) << "second search, " << what;
    }
    EXPECT_GT(exhausted, 100);
}

}  // namespace
