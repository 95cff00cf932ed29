/*
 * Checks FindPath, which reads a grid of values from layer 0 of a cost array, searches from a
 * start to a goal given as truncated coordinates, and returns the number of cells on the path,
 * writing one row (x, y) per cell into the result array. Helpers build cost arrays from value
 * lists, read the rows back, and plant an old 7 by 3 result so a test can tell a call that leaves
 * the result alone from one that empties it. Random grids are checked against Dijkstra costs and
 * against the paths of LiteralPlanner, the list-based reference. The fixture turns a program end
 * into an exception for the length of each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

#include "pathfind/find_path.h"
#include "pathfind/tests/literal_planner.h"
#include "pathfind/tests/planner_test_util.h"
#include "runtime/engine_state.h"
#include "runtime/errors.h"

namespace {

using pathtest::Cell;

// Thrown in place of ending the program, so an index fault shows as a failed test and the tests
// after it still run.
struct PathProgramEnded {};
void ThrowOnProgramEnd() { throw PathProgramEnded{}; }

// An index fault inside the command would end the program; here it throws.
class PathFindPath : public ::testing::Test {
protected:
    // The handler is set before each test and removed after it, so it never outlives the fixture.
    void SetUp() override { SetProgramEndHandler(ThrowOnProgramEnd); }
    void TearDown() override { SetProgramEndHandler(nullptr); }
};

// Copies width * height values into a width by height array in its storage order; values must hold
// at least that many.
ValArray CostArray(int32_t width, int32_t height, const std::vector<double>& values) {
    ValArray a;
    ValArrayDim(a, width, height);
    for (int32_t i = 0; i < width * height; ++i) a.data[i] = values[size_t(i)];
    return a;
}

ValArray Uniform(int32_t width, int32_t height, double value) {
    return CostArray(width, height, std::vector<double>(size_t(width) * height, value));
}

// Row i of a result is one cell: column 0 is x, column 1 is y, and d1 is the number of rows.
std::vector<Cell> Rows(ValArray& result) {
    std::vector<Cell> rows;
    for (int32_t i = 0; i < result.d1; ++i) {
        rows.push_back({int32_t(*ValArrayElement(result, i, 0)), int32_t(*ValArrayElement(result, i, 1))});
    }
    return rows;
}

// A result array with a recognisable old shape and contents.
ValArray OldResult() {
    // Element (6, 2) is the last of a 7 by 3 array, so Untouched checks both the shape and the
    // contents with one value.
    ValArray r;
    ValArrayDim(r, 7, 3);
    *ValArrayElement(r, 6, 2) = 42.0;
    return r;
}

bool Untouched(ValArray& r) { return r.d1 == 7 && r.d2 == 3 && *ValArrayElement(r, 6, 2) == 42.0; }

// On a uniform grid the neighbouring start (2, 1) and goal (3, 1) give 2 cells, and the old 7 by 3
// result is reshaped to 2 by 2 with the start in row 0.
TEST_F(PathFindPath, NeighboursGiveTwoRowsStartFirst) {
    ValArray cost = Uniform(4, 3, 1.0);
    ValArray result = OldResult();
    EXPECT_EQ(FindPath(cost, result, 0.5, 2, 1, 3, 1), 2.0);
    EXPECT_EQ(result.d1, 2);
    EXPECT_EQ(result.d2, 2);
    EXPECT_EQ(result.dimensionCount, 2);
    EXPECT_EQ(Rows(result), (std::vector<Cell>{{2, 1}, {3, 1}}));
}

TEST_F(PathFindPath, StraightPathAndTieOrder) {
    ValArray cost = Uniform(9, 3, 5.0);
    ValArray result;
    // With every value equal, the straight run from x = 0 to x = 8 in row 1 is the cheapest route:
    // 9 cells, in order.
    EXPECT_EQ(FindPath(cost, result, 0.5, 0, 1, 8, 1), 9.0);
    for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(Rows(result)[size_t(i)], (Cell{i, 1}));
    // Equal routes: the first neighbour inserted (to the right) wins.
    EXPECT_EQ(FindPath(cost, result, 0.5, 0, 0, 1, 1), 3.0);
    EXPECT_EQ(Rows(result), (std::vector<Cell>{{0, 0}, {1, 0}, {1, 1}}));
}

TEST_F(PathFindPath, CoordinatesAreTruncated) {
    ValArray cost = Uniform(4, 4, 1.0);
    struct Case {
        double x1;
        double expected;  // cells on the path to (3, 0), or 0
        int32_t column;
    } cases[] = {
        {2.9, 2, 2},
        {-0.5, 4, 0},   // truncates to column 0, inside
        {-1.0, 0, -1},  // outside
        {4.0, 0, -1},
        {1e20, 0, -1},  // far outside; no undefined conversion
        {-std::numeric_limits<double>::infinity(), 0, -1},
    };
    // Each x1 is truncated towards zero before the range check: 2.9 gives column 2 and a 2-cell
    // path, -0.5 gives column 0 and 4 cells, while -1.0, 4.0, 1e20 and minus infinity fall outside
    // the 4 columns and leave the result untouched.
    for (const Case& c : cases) {
        ValArray result = OldResult();
        EXPECT_EQ(FindPath(cost, result, 0.5, c.x1, 0, 3, 0), c.expected) << c.x1;
        if (c.expected == 0) {
            EXPECT_TRUE(Untouched(result)) << c.x1;
        } else {
            EXPECT_EQ(Rows(result).front(), (Cell{c.column, 0})) << c.x1;
        }
    }
}

TEST_F(PathFindPath, WeightIsClamped) {
    // A grid where the cheapest path and the estimate's path differ.
    std::mt19937 rng(4242);
    pathtest::Grid grid = pathtest::RandomGrid(rng, 24, 24, 0.2);
    // The corner cells get the value 4, so neither the start nor the goal is a wall.
    grid.At(0, 0) = 4;
    grid.At(23, 23) = 4;
    ValArray cost = CostArray(24, 24, grid.values);
    auto pathFor = [&](double weight) {
        ValArray result;
        FindPath(cost, result, weight, 0, 0, 23, 23);
        return Rows(result);
    };
    // Weight 0 orders by cost so far alone and weight 1 by the estimate alone; the assertion below
    // makes sure their paths differ, so the clamping is visible in the paths.
    const std::vector<Cell> cheapest = pathFor(0.0);
    const std::vector<Cell> greedy = pathFor(1.0);
    ASSERT_FALSE(cheapest.empty());
    ASSERT_NE(cheapest, greedy);
    // -3 gives the path of weight 0; 1.5, NaN and infinity give the path of weight 1.
    EXPECT_EQ(pathFor(-3.0), cheapest);
    EXPECT_EQ(pathFor(1.5), greedy);
    EXPECT_EQ(pathFor(std::numeric_limits<double>::quiet_NaN()), greedy);
    EXPECT_EQ(pathFor(std::numeric_limits<double>::infinity()), greedy);
}

// Each free cell costs value / largest value + 1, so scaling every value by 2.5 changes neither
// the returned count nor the path.
TEST_F(PathFindPath, OnlyValueRatiosMatter) {
    std::mt19937 rng(7);
    pathtest::Grid grid = pathtest::RandomGrid(rng, 16, 12, 0.15);
    std::vector<double> twice = grid.values;
    for (double& v : twice) v *= 2.5;
    ValArray a = CostArray(16, 12, grid.values);
    ValArray b = CostArray(16, 12, twice);
    for (double weight : {0.0, 0.5, 0.9}) {
        ValArray ra, rb;
        EXPECT_EQ(FindPath(a, ra, weight, 0, 0, 15, 11), FindPath(b, rb, weight, 0, 0, 15, 11));
        EXPECT_EQ(Rows(ra), Rows(rb));
    }
    // Values 5 and 10 cost as 1 and 2 do.
    ValArray small = CostArray(3, 2, {1, 2, 1, 1, 1, 1});
    // The top row is 1, 2, 1: with largest value 2 the middle cell costs 2 and the others 1.5, so
    // going through (1, 0) costs 2 + 1.5 = 3.5 against 4 * 1.5 = 6 for the detour along the bottom
    // row.
    ValArray large = CostArray(3, 2, {5, 10, 5, 5, 5, 5});
    ValArray rs, rl;
    EXPECT_EQ(FindPath(small, rs, 0, 0, 0, 2, 0), 3.0);  // 2 costs 2, 1 costs 1.5: still through
    EXPECT_EQ(FindPath(large, rl, 0, 0, 0, 2, 0), 3.0);
    EXPECT_EQ(Rows(rs), Rows(rl));
}

TEST_F(PathFindPath, WallsAndUnreachableGoals) {
    ValArray cost = Uniform(5, 5, 2.0);
    *ValArrayElement(cost, 4, 4) = 0.0;
    *ValArrayElement(cost, 0, 0) = -3.0;
    ValArray result = OldResult();
    EXPECT_EQ(FindPath(cost, result, 0.5, 0, 0, 4, 4), 0.0);  // goal on a wall
    // Unlike unusable arguments, a search that finds no path empties the result to zero rows, zero
    // columns and no dimensions.
    EXPECT_EQ(result.d1, 0);
    EXPECT_EQ(result.d2, 0);
    EXPECT_EQ(result.dimensionCount, 0);

    result = OldResult();
    EXPECT_EQ(FindPath(cost, result, 0.5, 0, 0, 3, 0), 4.0);  // start on a wall is left
    EXPECT_EQ(Rows(result).front(), (Cell{0, 0}));

    // NaN and overflowing values wall the goal in.
    *ValArrayElement(cost, 3, 3) = std::numeric_limits<double>::quiet_NaN();
    *ValArrayElement(cost, 4, 3) = 1e300;
    *ValArrayElement(cost, 3, 4) = std::numeric_limits<double>::infinity();
    *ValArrayElement(cost, 4, 4) = 1.0;
    result = OldResult();
    // All three neighbours of the corner goal, (3, 3), (4, 3) and (3, 4), are walls now, so it
    // cannot be reached though its own value is 1.
    EXPECT_EQ(FindPath(cost, result, 0.5, 0, 1, 4, 4), 0.0);
    EXPECT_EQ(result.d1, 0);
}

TEST_F(PathFindPath, UnusableArgumentsLeaveTheResult) {
    ValArray oneDimension;
    ValArrayDim(oneDimension, 6);
    for (int32_t i = 0; i < 6; ++i) *ValArrayElement(oneDimension, i) = 1.0;
    ValArray empty;
    ValArray walls = Uniform(3, 3, 0.0);
    ValArray grid = Uniform(3, 3, 1.0);
    struct Case {
        const char* what;
        const ValArray* cost;
        double x1, y1, x2, y2;
    } cases[] = {
        {"one dimension", &oneDimension, 0, 0, 3, 0},
        {"never dimensioned", &empty, 0, 0, 0, 0},
        {"no positive value", &walls, 0, 0, 2, 2},
        {"start equals goal", &grid, 1, 1, 1.7, 1.2},
        {"goal below", &grid, 0, 0, 0, 3},
    };
    // Each case fails before any search and returns 0 with the old result intact; (1.7, 1.2)
    // truncates to (1, 1), the start itself, and y = 3 is past the last of 3 rows.
    for (const Case& c : cases) {
        ValArray result = OldResult();
        EXPECT_EQ(FindPath(*c.cost, result, 0.5, c.x1, c.y1, c.x2, c.y2), 0.0) << c.what;
        EXPECT_TRUE(Untouched(result)) << c.what;
    }
}

TEST_F(PathFindPath, ThirdDimensionUsesLayerZero) {
    ValArray cost;
    ValArrayDim(cost, 4, 3, 2);
    // Layer 0 open, layer 1 all walls except a detour-inviting pattern.
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            *ValArrayElement(cost, x, y, 0) = 1.0;
            *ValArrayElement(cost, x, y, 1) = x == 1 ? 0.0 : 9.0;
        }
    }
    ValArray result;
    // Layer 1's walls in column 1 would cut the grid in two; the straight 4-cell path shows only
    // layer 0 was read.
    EXPECT_EQ(FindPath(cost, result, 0.5, 0, 0, 3, 0), 4.0);
    EXPECT_EQ(Rows(result), (std::vector<Cell>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
}

TEST_F(PathFindPath, CostArrayMayAlsoReceiveThePath) {
    ValArray a = Uniform(6, 6, 3.0);
    // Given one array as both cost and result, the call still finds the 6-cell path and leaves
    // that array as 6 rows of 2.
    EXPECT_EQ(FindPath(a, a, 0.5, 0, 0, 5, 0), 6.0);
    EXPECT_EQ(a.d1, 6);
    EXPECT_EQ(a.d2, 2);
    EXPECT_EQ(Rows(a).back(), (Cell{5, 0}));
}

// The cells entered along the rows of a path, each a step from the last,
// add up to its cost.
float PathCost(const pathtest::Grid& grid, ValArray& result) {
    // The start cell is not entered, so row 0 adds nothing to the total.
    const std::vector<float> costs = pathtest::StepCosts(grid);
    float total = 0.0f;
    const std::vector<Cell> rows = Rows(result);
    for (size_t i = 1; i < rows.size(); ++i) {
        const int32_t step = std::abs(rows[i].first - rows[i - 1].first) + std::abs(rows[i].second - rows[i - 1].second);
        // Every step must be orthogonal: a Manhattan distance of exactly 1.
        EXPECT_EQ(step, 1);
        total += costs[size_t(rows[i].first) + size_t(grid.width) * rows[i].second];
    }
    return total;
}

TEST_F(PathFindPath, CostMatchesDijkstra) {
    std::mt19937 rng(31337);
    for (int trial = 0; trial < 40; ++trial) {
        const int32_t w = 2 + int32_t(rng() % 40);
        const int32_t h = 2 + int32_t(rng() % 40);
        pathtest::Grid grid = pathtest::RandomGrid(rng, w, h, 0.25);
        const Cell start{0, 0};
        const Cell goal{w - 1, h - 1};
        ValArray cost = CostArray(w, h, grid.values);
        ValArray result;
        // Weight 0 makes f equal g, so the path must cost exactly what Dijkstra finds; a path is
        // found exactly when Dijkstra's cost is positive.
        const double n = FindPath(cost, result, 0.0, start.first, start.second, goal.first, goal.second);
        const float expected = pathtest::DijkstraCost(grid, start, goal);
        ASSERT_EQ(n > 0, expected > 0.0f) << trial;
        if (n == 0) continue;
        EXPECT_EQ(PathCost(grid, result), expected) << trial;
    }
}

// A grid of a million cells, as a game's map might be: the least-cost path,
// found in one call.
TEST_F(PathFindPath, MillionCellGridGivesTheCheapestPath) {
    std::mt19937 rng(1024);
    pathtest::Grid grid = pathtest::RandomGrid(rng, 1024, 1024, 0.2);
    grid.At(0, 0) = 1.0;
    grid.At(1023, 1023) = 1.0;
    ValArray cost = CostArray(1024, 1024, grid.values);
    ValArray result;
    const float expected = pathtest::DijkstraCost(grid, {0, 0}, {1023, 1023});
    ASSERT_GT(expected, 0.0f);
    // Corner to corner on a 1024 by 1024 grid takes at least 1023 + 1023 steps, so at least 2047
    // cells.
    EXPECT_GE(FindPath(cost, result, 0.5, 0, 0, 1023, 1023), 2047.0);
    EXPECT_EQ(Rows(result).front(), (Cell{0, 0}));
    EXPECT_EQ(Rows(result).back(), (Cell{1023, 1023}));
    // Even at weight 0.5, this path's cost must equal Dijkstra's.
    EXPECT_EQ(PathCost(grid, result), expected);
}

// The command keeps its planner's storage between calls: a call must give the
// path the list-based planner gives, whatever larger, smaller or failed calls
// came before it.
TEST_F(PathFindPath, CallsDoNotDependOnEarlierCalls) {
    std::mt19937 rng(8103);
    struct Call {
        pathtest::Grid grid;
        Cell start, goal;
        double weight;
        std::vector<Cell> expected;
    };
    std::vector<Call> calls;
    const std::vector<std::pair<int32_t, int32_t>> sizes{{150, 90}, {3, 3}, {1, 40}, {40, 1}, {64, 64}};
    for (const auto& [w, h] : sizes) {
        for (double wall : {0.0, 0.3}) {
            // rng() % 5 / 4 gives one of the weights 0, 0.25, 0.5, 0.75 and 1.
            Call c{pathtest::RandomGrid(rng, w, h, wall), {0, 0}, {w - 1, h - 1}, double(rng() % 5) / 4.0, {}};
            c.grid.At(0, 0) = 1.0;
            pathtest::LiteralPlanner literal;
            EXPECT_TRUE(literal.SetupGrid(pathtest::Params(c.grid, c.start, c.goal, float(c.weight))));
            literal.StartSearch();
            literal.RunSearch();
            // Walking parents back from the goal and inserting at the front lists the path start
            // first; an unreached goal leaves it empty.
            for (const Node* n = literal.GetResult(); n != nullptr; n = n->parent) {
                c.expected.insert(c.expected.begin(), {n->x, n->y});
            }
            calls.push_back(c);
        }
    }
    // 200 * 200 = 40000 cells against 13500 for the largest case, 150 by 90; with every value 0
    // the call returns 0, as in the case with no positive value.
    ValArray walls = Uniform(200, 200, 0.0);
    for (int round = 0; round < 3; ++round) {
        std::shuffle(calls.begin(), calls.end(), rng);
        for (Call& c : calls) {
            ValArray cost = CostArray(c.grid.width, c.grid.height, c.grid.values);
            ValArray result = OldResult();
            // The returned count is the reference path's length, 0 when it found none; rows are
            // compared only when there is a path.
            EXPECT_EQ(FindPath(cost, result, c.weight, c.start.first, c.start.second, c.goal.first, c.goal.second),
                      double(c.expected.size()));
            if (!c.expected.empty()) {
                EXPECT_EQ(Rows(result), c.expected);
            }
            ValArray ignored;
            // Between calls, one whose set-up fails on a grid larger than any other.
            EXPECT_EQ(FindPath(walls, ignored, 0.5, 0, 0, 199, 199), 0.0);
        }
    }
}

}  // namespace
