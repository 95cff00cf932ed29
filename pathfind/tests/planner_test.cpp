#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

#include "pathfind/tests/planner_test_util.h"

namespace {

using namespace pathtest;

uint32_t FloatBits(float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Runs one search and returns true when set-up succeeded.
bool RunOnce(AStarPlanner& planner, const PlannerParams& params) {
    if (!planner.SetupGrid(params)) return false;
    planner.StartSearch();
    EXPECT_TRUE(planner.RunSearch());
    return true;
}

// Every step moves to a neighbour and adds exactly the entered cell's cost.
void ExpectConsistentPath(const Planner& planner, const Grid& grid, bool diagonal, float factor) {
    const std::vector<float> costs = StepCosts(grid);
    for (const Node* n = planner.GetResult(); n != nullptr && n->parent != nullptr; n = n->parent) {
        const Node* p = n->parent;
        const int32_t dx = std::abs(n->x - p->x);
        const int32_t dy = std::abs(n->y - p->y);
        ASSERT_TRUE(dx <= 1 && dy <= 1 && dx + dy > 0);
        ASSERT_TRUE(diagonal || dx + dy == 1);
        const float c = costs[size_t(n->x) + size_t(grid.width) * n->y];
        ASSERT_GT(c, 0.0f);
        ASSERT_EQ(n->g, StepCost(p->g, c, dx + dy == 2 ? factor : 1.0f));
    }
}

TEST(PathPlanner, SetupRefusals) {
    Grid grid(4, 3, 1.0);
    struct Case {
        const char* what;
        Cell start;
        Cell goal;
    } cases[] = {
        {"start equals goal", {1, 1}, {1, 1}},
        {"start left of grid", {-1, 0}, {2, 2}},
        {"start below grid", {0, 3}, {2, 2}},
        {"goal right of grid", {0, 0}, {4, 0}},
        {"goal above grid", {0, 0}, {1, -1}},
    };
    for (const Case& c : cases) {
        AStarPlanner planner;
        EXPECT_FALSE(planner.SetupGrid(Params(grid, c.start, c.goal, 0.5f))) << c.what;
    }

    // No positive value: zeros, negatives, and values that are not usable
    // numbers (they count as walls).
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double fill : {0.0, -2.0, nan, inf, 1e300}) {
        Grid walls(3, 3, fill);
        walls.At(0, 0) = -1.0;
        AStarPlanner planner;
        EXPECT_FALSE(planner.SetupGrid(Params(walls, {0, 0}, {2, 2}, 0.5f))) << fill;
    }
}

TEST(PathPlanner, OverflowingGridSizeIsRefused) {
    Grid small(2, 2, 1.0);
    PlannerParams p = Params(small, {0, 0}, {1, 1}, 0.5f);
    p.width = 65536;
    p.height = 65536;  // 2^32 cells: the int32 cell index would wrap
    AStarPlanner planner;
    EXPECT_FALSE(planner.SetupGrid(p));
    p.width = 46341;
    p.height = 46341;  // just above 2^31 - 1 cells
    EXPECT_FALSE(planner.SetupGrid(p));
    p.cells = nullptr;
    p.width = 2;
    p.height = 2;
    EXPECT_FALSE(planner.SetupGrid(p));
}

TEST(PathPlanner, EqualTiesLeaveInInsertionOrder) {
    Grid grid(3, 3, 7.0);
    for (float w : {0.0f, 0.5f}) {
        AStarPlanner planner;
        ASSERT_TRUE(RunOnce(planner, Params(grid, {0, 0}, {1, 1}, w)));
        EXPECT_EQ(PathOf(planner), (std::vector<Cell>{{0, 0}, {1, 0}, {1, 1}})) << w;
        EXPECT_EQ(planner.GetResultCost(), 4.0f);
        EXPECT_EQ(planner.GetPathLength(), 3u);
    }
}

// The neighbour order up, right, left, down decides between equal routes.
TEST(PathPlanner, NeighbourOrderDecidesEqualRoutes) {
    Grid grid(3, 3, 1.0);
    struct Case {
        Cell goal;
        Cell via;
    } cases[] = {
        {{0, 0}, {1, 0}},  // up before left
        {{2, 0}, {1, 0}},  // up before right
        {{0, 2}, {0, 1}},  // left before down
        {{2, 2}, {2, 1}},  // right before down
    };
    for (const Case& c : cases) {
        AStarPlanner planner;
        ASSERT_TRUE(RunOnce(planner, Params(grid, {1, 1}, c.goal, 0.5f)));
        EXPECT_EQ(PathOf(planner), (std::vector<Cell>{{1, 1}, c.via, c.goal}));
    }
}

// With the estimate alone the search first closes (1, 2) by the dear route
// round the right edge, then reaches it more cheaply from (1, 1) and must
// reopen it; without reopening the path would cost 17.25.
TEST(PathPlanner, ClosedNodeReachedMoreCheaplyIsReopened) {
    Grid grid(3, 5, 0.0);
    grid.values = {2, 1, 4,  0, 3, 2,  3, 3, 2,  3, 0, 0,  4, 3, 4};
    AStarPlanner planner;
    ASSERT_TRUE(RunOnce(planner, Params(grid, {0, 0}, {2, 4}, 1.0f)));
    EXPECT_EQ(planner.GetResultCost(), 14.0f);
    EXPECT_EQ(planner.GetResultCost(), DijkstraCost(grid, {0, 0}, {2, 4}));
    ExpectConsistentPath(planner, grid, false, 1.0f);
    EXPECT_EQ(PathOf(planner),
              (std::vector<Cell>{{0, 0}, {1, 0}, {1, 1}, {1, 2}, {0, 2}, {0, 3}, {0, 4}, {1, 4}, {2, 4}}));
}

TEST(PathPlanner, StraightPathOfKStepsCostsTwoK) {
    for (int32_t k : {1, 2, 5, 40, 300}) {
        Grid grid(k + 1, 3, 0.25);
        for (float w : {0.0f, 0.5f, 1.0f}) {
            AStarPlanner planner;
            ASSERT_TRUE(RunOnce(planner, Params(grid, {0, 1}, {k, 1}, w)));
            EXPECT_EQ(planner.GetResultCost(), 2.0f * k) << k << " " << w;
            EXPECT_EQ(planner.GetPathLength(), uint32_t(k + 1));
        }
    }
}

TEST(PathPlanner, DiagonalStepCosts) {
    EXPECT_EQ(FloatBits(AStarPlanner::kDiagonalFactor), 0x3FB504F4u);
    Grid grid(2, 2, 1.0);
    // Both orthogonal neighbours are walls: the diagonal step cuts the corner.
    grid.At(1, 0) = 0.0;
    grid.At(0, 1) = 0.0;
    struct Case {
        uint8_t allow;
        uint8_t cost;
        float expected;
    } cases[] = {
        {1, 1, 2.0f * AStarPlanner::kDiagonalFactor},
        {1, 0, 2.0f},
        {0, 1, -1.0f},  // no diagonals: walled in
    };
    for (const Case& c : cases) {
        PlannerParams p = Params(grid, {0, 0}, {1, 1}, 0.5f);
        p.allowDiagonal = c.allow;
        p.diagonalCost = c.cost;
        AStarPlanner planner;
        ASSERT_TRUE(RunOnce(planner, p));
        EXPECT_EQ(planner.GetResultCost(), c.expected);
        EXPECT_EQ(planner.GetPathLength(), c.expected > 0.0f ? 2u : 0u);
    }
}

TEST(PathPlanner, BlockedGoalEndsWithoutResultBlockedStartIsLeft) {
    Grid grid(4, 4, 2.0);
    grid.At(3, 3) = 0.0;
    AStarPlanner planner;
    ASSERT_TRUE(RunOnce(planner, Params(grid, {0, 0}, {3, 3}, 0.5f)));
    EXPECT_EQ(planner.GetResult(), nullptr);
    EXPECT_EQ(planner.GetResultCost(), -1.0f);
    EXPECT_EQ(planner.GetPathLength(), 0u);
    EXPECT_EQ(planner.GetClosedCount(), 15u);  // every free cell was expanded

    AStarPlanner fromWall;
    ASSERT_TRUE(RunOnce(fromWall, Params(grid, {3, 3}, {3, 0}, 0.5f)));
    EXPECT_EQ(fromWall.GetResultCost(), 6.0f);  // the start's own cost never counts
}

TEST(PathPlanner, NonFiniteValuesAreWalls) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double wall : {nan, inf, -inf, 1e300, -1e300}) {
        // A full column of the value splits the grid.
        Grid grid(5, 4, 3.0);
        for (int32_t y = 0; y < 4; ++y) grid.At(2, y) = wall;
        AStarPlanner planner;
        ASSERT_TRUE(RunOnce(planner, Params(grid, {0, 0}, {4, 3}, 0.5f)));
        EXPECT_EQ(planner.GetResult(), nullptr) << wall;

        // With one gap the path goes through it, around the others.
        grid.At(2, 3) = 3.0;
        AStarPlanner gap;
        ASSERT_TRUE(RunOnce(gap, Params(grid, {0, 0}, {4, 0}, 0.5f)));
        const std::vector<Cell> path = PathOf(gap);
        ASSERT_FALSE(path.empty()) << wall;
        for (const Cell& c : path) EXPECT_TRUE(c.first != 2 || c.second == 3);
        EXPECT_EQ(gap.GetResultCost(), 2.0f * 10);
    }
}

TEST(PathPlanner, PoolExhaustionEndsCleanly) {
    Grid grid(6, 6, 1.0);
    PlannerParams p = Params(grid, {0, 0}, {5, 5}, 0.0f);
    p.poolSize = 5;
    AStarPlanner planner;
    ASSERT_TRUE(RunOnce(planner, p));
    EXPECT_EQ(planner.GetResult(), nullptr);
    // Every node taken is open or closed, so clearing returns the whole pool.
    EXPECT_EQ(planner.GetOpenCount() + planner.GetClosedCount(), 5u);
    planner.ClearSearch();
    EXPECT_EQ(planner.GetOpenCount() + planner.GetClosedCount(), 0u);

    // A pool just large enough for the search finds the path, twice.
    p.poolSize = 36;
    ASSERT_TRUE(planner.SetupGrid(p));
    for (int run = 0; run < 2; ++run) {
        planner.StartSearch();
        ASSERT_TRUE(planner.RunSearch());
        EXPECT_EQ(planner.GetResultCost(), 20.0f) << run;
        planner.ClearSearch();
    }
}

TEST(PathPlanner, ClearSearchReturnsEveryNodeForTheNextSearch) {
    // A walled-in goal makes the search take a node for every reachable cell,
    // so a second search on the same pool only works if all came back.
    Grid grid(9, 7, 1.0);
    for (int32_t y = 0; y < 7; ++y) grid.At(6, y) = 0.0;
    AStarPlanner planner;
    ASSERT_TRUE(planner.SetupGrid(Params(grid, {0, 0}, {8, 6}, 0.8f)));
    for (int run = 0; run < 3; ++run) {
        planner.StartSearch();
        ASSERT_TRUE(planner.RunSearch());
        EXPECT_EQ(planner.GetClosedCount(), 42u);
        EXPECT_EQ(planner.GetOpenCount(), 0u);
        planner.ClearSearch();
    }
    EXPECT_EQ(planner.GetClosedCount(), 0u);
}

TEST(PathPlanner, NewSetupReplacesTheGrid) {
    Grid first(3, 1, 1.0);
    Grid second(5, 1, 1.0);
    AStarPlanner planner;
    ASSERT_TRUE(RunOnce(planner, Params(first, {0, 0}, {2, 0}, 0.5f)));
    planner.ClearSearch();
    ASSERT_TRUE(RunOnce(planner, Params(second, {0, 0}, {4, 0}, 0.5f)));
    EXPECT_EQ(planner.GetResultCost(), 8.0f);
    planner.ClearSearch();
    planner.FreeCostGrid();
    EXPECT_EQ(planner.GetResult(), nullptr);
}

TEST(PathPlanner, WeightsOutsideRangeAreClamped) {
    std::mt19937 rng(77);
    Grid grid = RandomGrid(rng, 12, 12, 0.2);
    grid.At(0, 0) = 1.0;
    grid.At(11, 11) = 1.0;
    struct Case {
        float given;
        float same;
    } cases[] = {{-3.0f, 0.0f}, {1.5f, 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f}};
    for (const Case& c : cases) {
        AStarPlanner a, b;
        ASSERT_TRUE(RunOnce(a, Params(grid, {0, 0}, {11, 11}, c.given)));
        ASSERT_TRUE(RunOnce(b, Params(grid, {0, 0}, {11, 11}, c.same)));
        EXPECT_EQ(PathOf(a), PathOf(b)) << c.given;
        EXPECT_EQ(a.GetClosedCount(), b.GetClosedCount());
    }
}

// Weights 0 and 0.5 are optimal (the estimate never overstates, costs >= 1),
// so the cost found equals Dijkstra's; larger weights must still give valid,
// consistent paths, and the same ones every time.
TEST(PathPlanner, MatchesDijkstraOnRandomGrids) {
    std::mt19937 rng(20261214);
    int reached = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const int32_t w = 2 + int32_t(rng() % 30);
        const int32_t h = 1 + int32_t(rng() % 30);
        const double walls = (trial % 4) * 0.12;
        Grid grid = RandomGrid(rng, w, h, walls);
        const Cell start{int32_t(rng() % w), int32_t(rng() % h)};
        Cell goal{int32_t(rng() % w), int32_t(rng() % h)};
        if (goal == start) goal.first = (goal.first + 1) % w;
        const float expected = DijkstraCost(grid, start, goal);
        if (expected > 0.0f) ++reached;
        for (float weight : {0.0f, 0.5f, 0.8f, 1.0f}) {
            AStarPlanner planner;
            ASSERT_TRUE(RunOnce(planner, Params(grid, start, goal, weight)));
            if (weight <= 0.5f) {
                ASSERT_EQ(planner.GetResultCost(), expected) << "trial " << trial << " weight " << weight;
            } else {
                ASSERT_EQ(planner.GetResult() != nullptr, expected > 0.0f) << "trial " << trial;
                ASSERT_GE(planner.GetResultCost(), expected);
            }
            ExpectConsistentPath(planner, grid, false, 1.0f);
            const std::vector<Cell> path = PathOf(planner);
            if (!path.empty()) {
                ASSERT_EQ(path.front(), start);
                ASSERT_EQ(path.back(), goal);
            }
            AStarPlanner again;
            ASSERT_TRUE(RunOnce(again, Params(grid, start, goal, weight)));
            ASSERT_EQ(PathOf(again), path);
        }
    }
    EXPECT_GT(reached, 150);  // the sample is not all walled-off goals
}

TEST(PathPlanner, DiagonalPathsStayConsistent) {
    std::mt19937 rng(99);
    for (int trial = 0; trial < 60; ++trial) {
        Grid grid = RandomGrid(rng, 20, 16, 0.25);
        for (uint8_t diagonalCost : {0, 1}) {
            PlannerParams p = Params(grid, {0, 0}, {19, 15}, 0.5f);
            p.allowDiagonal = 1;
            p.diagonalCost = diagonalCost;
            AStarPlanner planner;
            ASSERT_TRUE(RunOnce(planner, p));
            ExpectConsistentPath(planner, grid, true, diagonalCost ? AStarPlanner::kDiagonalFactor : 1.0f);
        }
    }
}

TEST(PathPlanner, RoundingModes) {
    // 2 / 3 + 1: the desktop rounds once to the nearest float, the handheld
    // rounds the quotient first and lands one unit higher.
    EXPECT_EQ(FloatBits(NormalisedCost<false>(2.0f, 3.0f)), 0x3FD55555u);
    EXPECT_EQ(FloatBits(NormalisedCost<true>(2.0f, 3.0f)), 0x3FD55556u);
    // Values exact in float agree in both modes.
    EXPECT_EQ(NormalisedCost<false>(3.0f, 4.0f), 1.75f);
    EXPECT_EQ(NormalisedCost<true>(3.0f, 4.0f), 1.75f);
    EXPECT_EQ(StepCost<false>(2.5f, 1.25f, 1.0f), StepCost<true>(2.5f, 1.25f, 1.0f));
    EXPECT_EQ(BlendKey<false>(2.0f, 1, 0.5f), 1.5f);
    EXPECT_EQ(BlendKey<true>(2.0f, 1, 0.5f), 1.5f);
    const float g = 0x1.222222p+0f;
    EXPECT_NE(BlendKey<false>(g, 8, 0x1.333334p-2f), BlendKey<true>(g, 8, 0x1.333334p-2f));
}

}  // namespace
