// Path planner benchmark. First a comparison with Boost.Graph's astar_search
// on the same grids, costs and heuristic, the two timed in turns in one run:
// the search on uniform, random-cost, 25 %-wall and maze grids of 256² and
// 1024², and the whole path command against Boost given the same value array.
// Then Google Benchmark cases timing set-up and search apart over more sizes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/pathfind_grids.h"
#include "pathfind/astar_planner.h"
#include "pathfind/find_path.h"

#if SPOTWEN_BENCH_BOOST_GRAPH
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>
#include <boost/graph/filtered_graph.hpp>
#include <boost/graph/grid_graph.hpp>
#include <boost/property_map/function_property_map.hpp>
#endif

namespace {

// The kind argument everywhere is an index into this list, so kind 1 means "random", as in
// CompareCommand.
const char* const kKinds[] = {"uniform", "random", "walls25", "maze"};

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point begin) { return std::chrono::duration<double>(Clock::now() - begin).count(); }

// It sorts a copy, so the caller's vector keeps its order. For an even count it returns the upper
// middle value; the odd round counts used here give the exact middle.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void PrintLoad(const char* when) {
    double load[3] = {0, 0, 0};
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        // Fewer than three numbers read shows up as -1 in the first figure. A missing file leaves
        // all three figures at zero.
        if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3) load[0] = -1;
        std::fclose(f);
    }
    std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
}

const BenchGrid& GridFor(int kind, int32_t size) {
    // Each grid is built once and shared by every case that asks for it. References stay valid
    // because insertion into a std::map moves no existing node.
    static std::map<std::pair<int, int32_t>, BenchGrid> grids;
    auto it = grids.find({kind, size});
    if (it == grids.end()) it = grids.emplace(std::make_pair(kind, size), MakeGrid(kKinds[kind], size)).first;
    return it->second;
}

// For example, kind 3 and size 256 give "maze/256".
std::string Key(int kind, int32_t size) { return std::string(kKinds[kind]) + "/" + std::to_string(size); }

// The parameters are the same for every case. cells points into the grid's own values, so the grid
// must outlive the planner; the static cache in GridFor ensures this.
PlannerParams ParamsFor(const BenchGrid& g) {
    PlannerParams p;
    p.startX = g.startX;
    p.startY = g.startY;
    p.goalX = g.goalX;
    p.goalY = g.goalY;
    p.diagonalCost = 1;
    p.hashBits = 8;
    // Weight 0.5 is the setting that the Manhattan estimate given to Boost is matched to.
    p.weight = 0.5f;
    p.width = g.size;
    p.height = g.size;
    p.cells = g.values.data();
    return p;
}

// One search on a planner already set up, with the clear that readies it
// for the next; both count, as Boost readies its maps inside each search.
struct SearchFigures {
    double expanded = 0;
    double cost = 0;
};
SearchFigures PlannerSearchOnce(AStarPlanner& planner) {
    planner.StartSearch();
    planner.RunSearch();
    // The figures are read before ClearSearch, which readies the planner for the next call.
    const SearchFigures figures{double(planner.GetClosedCount()), double(planner.GetResultCost())};
    planner.ClearSearch();
    return figures;
}

// Planner construction and SetupGrid: normalising, the pool, the tables.
void PlannerSetup(benchmark::State& state) {
    // range(0) is the kind and range(1) the size, as registered by Sizes.
    const BenchGrid& g = GridFor(int(state.range(0)), int32_t(state.range(1)));
    for (auto _ : state) {
        // Constructed inside the timed loop, so construction is counted together with SetupGrid.
        AStarPlanner planner;
        benchmark::DoNotOptimize(planner.SetupGrid(ParamsFor(g)));
    }
    state.SetLabel(Key(int(state.range(0)), int32_t(state.range(1))));
}

// The search alone, on a planner set up once.
void PlannerSearch(benchmark::State& state) {
    const int kind = int(state.range(0));
    const BenchGrid& g = GridFor(kind, int32_t(state.range(1)));
    // Set-up happens once, outside the loop, so only PlannerSearchOnce is timed.
    AStarPlanner planner;
    planner.SetupGrid(ParamsFor(g));
    SearchFigures figures;
    for (auto _ : state) figures = PlannerSearchOnce(planner);
    // An iteration-invariant rate multiplies the count by the iterations and divides by the
    // elapsed time, which gives expanded cells per second.
    state.counters["expanded/s"] =
        benchmark::Counter(figures.expanded, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["expanded"] = figures.expanded;
    state.counters["cost"] = figures.cost;
    state.SetLabel(Key(kind, g.size));
}

#if SPOTWEN_BENCH_BOOST_GRAPH
using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                    boost::property<boost::edge_weight_t, float>>;
using Vertex = boost::graph_traits<Graph>::vertex_descriptor;

// The same cost model: an edge into a free cell costs value / largest + 1.
Graph BuildGraph(const BenchGrid& g) {
    const int32_t n = g.size;
    double largest = 0;
    // If no value is above zero, no edge is added, so the division never runs with a largest value
    // of zero.
    for (double v : g.values) largest = v > largest ? v : largest;
    Graph graph(size_t(n) * n);
    for (int32_t y = 0; y < n; ++y) {
        for (int32_t x = 0; x < n; ++x) {
            // The four neighbours in the order up, right, left, down. A vertex's number is x + n *
            // y.
            const int32_t next[4][2] = {{x, y - 1}, {x + 1, y}, {x - 1, y}, {x, y + 1}};
            for (const auto& c : next) {
                if (c[0] < 0 || c[1] < 0 || c[0] >= n || c[1] >= n) continue;
                const double v = g.values[size_t(c[0]) + size_t(n) * c[1]];
                // Written as !(v > 0) so that zero, negative and NaN cells are all walls with no
                // edge into them.
                if (!(v > 0)) continue;
                // For example, with a largest value of 200, entering a cell of value 50 costs
                // 1.25.
                boost::add_edge(Vertex(x + n * y), Vertex(c[0] + n * c[1]), float(v / largest + 1.0), graph);
            }
        }
    }
    return graph;
}

// The planner's ordering key for weight 0.5 is (g + h) / 2: the same order
// as g + h with the Manhattan estimate, which Boost is given.
struct Manhattan : boost::astar_heuristic<Graph, float> {
    Manhattan(int32_t n, int32_t gx, int32_t gy) : n(n), gx(gx), gy(gy) {}
    float operator()(Vertex v) const {
        // Turns the vertex number back into x and y, the reverse of x + n * y.
        const int32_t x = int32_t(v) % n, y = int32_t(v) / n;
        return float(std::abs(gx - x) + std::abs(gy - y));
    }
    int32_t n, gx, gy;
};

// Boost's search runs until its queue is empty unless a visitor throws. This exception stops it as
// soon as the goal is examined.
struct FoundGoal {};
template <typename V>
struct GoalVisitor : boost::default_astar_visitor {
    GoalVisitor(V goal, double* expanded) : goal(goal), expanded(expanded) {}
    template <typename G>
    void examine_vertex(V v, const G&) {
        // Every examined vertex is counted, the goal included, to compare with the planner's
        // closed count.
        ++*expanded;
        if (v == goal) throw FoundGoal();
    }
    V goal;
    double* expanded;
};

// Boost's search with its maps kept between calls, as the planner keeps its tables.
struct BoostSearcher {
    // The maps are sized once to the vertex count and reused across calls.
    explicit BoostSearcher(const BenchGrid& g)
        : grid(g), graph(BuildGraph(g)), parents(boost::num_vertices(graph)), distances(parents.size()),
          ranks(parents.size()), colours(parents.size()) {}

    SearchFigures Run() {
        const Vertex start = Vertex(grid.startX + grid.size * grid.startY);
        const Vertex goal = Vertex(grid.goalX + grid.size * grid.goalY);
        double expanded = 0;
        try {
            boost::astar_search(graph, start, Manhattan(grid.size, grid.goalX, grid.goalY),
                                boost::visitor(GoalVisitor<Vertex>(goal, &expanded))
                                    .predecessor_map(parents.data())
                                    .distance_map(distances.data())
                                    .rank_map(ranks.data())
                                    .color_map(colours.data()));
        } catch (const FoundGoal&) {
        }
        // The cost is the goal's distance at the moment the search stopped.
        return {expanded, double(distances[goal])};
    }

    // A reference to the grid, so the searcher must not outlive it.
    const BenchGrid& grid;
    const Graph graph;
    std::vector<Vertex> parents;
    std::vector<float> distances;
    std::vector<float> ranks;
    std::vector<boost::default_color_type> colours;
};

void BoostSearch(benchmark::State& state) {
    const int kind = int(state.range(0));
    const BenchGrid& g = GridFor(kind, int32_t(state.range(1)));
    BoostSearcher boost(g);
    SearchFigures figures;
    for (auto _ : state) figures = boost.Run();
    state.counters["expanded/s"] =
        benchmark::Counter(figures.expanded, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["expanded"] = figures.expanded;
    state.counters["cost"] = figures.cost;
    state.SetLabel(Key(kind, g.size));
}

// The search on each grid: planner and Boost timed in turns, medians compared.
void CompareSearches() {
    std::printf("\n%-14s %12s %12s %8s %10s %10s %10s %10s\n", "search", "planner ms", "boost ms", "speed",
                "expanded", "by boost", "cost", "by boost");
    for (int32_t size : {256, 1024}) {
        for (int kind = 0; kind < 4; ++kind) {
            const BenchGrid& g = GridFor(kind, size);
            AStarPlanner planner;
            planner.SetupGrid(ParamsFor(g));
            BoostSearcher boost(g);
            // Odd round counts make Median the exact middle. The larger grids get fewer rounds.
            const int rounds = size <= 256 ? 31 : 7;
            std::vector<double> mine, theirs;
            SearchFigures a, b;
            // Alternating within each round exposes both to the same drift in machine load.
            for (int r = 0; r < rounds; ++r) {
                Clock::time_point begin = Clock::now();
                a = PlannerSearchOnce(planner);
                mine.push_back(SecondsSince(begin));
                begin = Clock::now();
                b = boost.Run();
                theirs.push_back(SecondsSince(begin));
            }
            const double m = Median(mine), t = Median(theirs);
            // The speed column is Boost's median over the planner's: for example, 5 ms against 2
            // ms prints 2.50x.
            std::printf("%-14s %12.3f %12.3f %7.2fx %10.0f %10.0f %10.2f %10.2f\n", Key(kind, size).c_str(), m * 1e3,
                        t * 1e3, t / m, a.expanded, b.expanded, a.cost, b.cost);
        }
    }
}

// Boost given what the path command is given (a value array, a start and a
// goal) with no graph built beforehand: an implicit grid whose walls are
// filtered out and whose edges cost the entered cell's normalised value.
struct BoostCommand {
    using Grid2 = boost::grid_graph<2>;
    using GridVertex = boost::graph_traits<Grid2>::vertex_descriptor;
    using GridEdge = boost::graph_traits<Grid2>::edge_descriptor;
    struct IndexOf {
        size_t width = 0;
        // Uses the same row layout as the value array: x + width * y.
        size_t operator()(const GridVertex& v) const { return v[0] + width * v[1]; }
    };
    using IndexMap = boost::function_property_map<IndexOf, GridVertex, size_t>;

    struct Free {
        const BoostCommand* command = nullptr;
        // Holds a pointer back to the command, so it sees the costs that Run writes before each
        // search. Walls are stored as -1 and fail the test.
        bool operator()(const GridVertex& v) const { return command->costs[command->Index(v)] > 0; }
    };
    using Open = boost::filtered_graph<Grid2, boost::keep_all, Free>;

    struct Estimate : boost::astar_heuristic<Open, float> {
        Estimate(int64_t gx, int64_t gy) : gx(gx), gy(gy) {}
        float operator()(const GridVertex& v) const {
            // Coordinates are widened to signed 64 bits before subtracting, so a goal left of or
            // above v gives no unsigned wrap-around.
            return float(std::llabs(gx - int64_t(v[0])) + std::llabs(gy - int64_t(v[1])));
        }
        int64_t gx, gy;
    };

    struct EdgeCost {
        const BoostCommand* command = nullptr;
        // An edge costs what the cell it enters costs, the same model as BuildGraph.
        float operator()(const GridEdge& e) const { return command->costs[command->Index(e.second)]; }
    };

    // Members are initialised in declaration order, so grid and index exist before open is built
    // from them. Free and EdgeCost keep this pointer, which is why costs can be filled later.
    explicit BoostCommand(int32_t n)
        : grid(GridVertex{{size_t(n), size_t(n)}}),
          index(IndexOf{size_t(n)}),
          open(grid, boost::keep_all(), Free{this}),
          costs(size_t(n) * n), parents(costs.size()), distances(costs.size()), ranks(costs.size()),
          colours(costs.size()) {}

    size_t Index(const GridVertex& v) const { return index[v]; }

    // Normalise, search, and read the path back into rows of (x, y).
    size_t Run(const std::vector<double>& values, int32_t sx, int32_t sy, int32_t gx, int32_t gy,
               std::vector<double>& rows) {
        double largest = 0;
        for (double v : values) largest = v > largest ? v : largest;
        // Normalisation is redone on every call, as the path command does from its array: with a
        // largest value of 200, 50 becomes 1.25, and 0 or less becomes -1, a wall.
        for (size_t i = 0; i < values.size(); ++i) costs[i] = values[i] > 0 ? float(values[i] / largest + 1.0) : -1.0f;
        const GridVertex start{{size_t(sx), size_t(sy)}};
        const GridVertex goal{{size_t(gx), size_t(gy)}};
        double expanded = 0;
        // Wraps each vector in an iterator property map keyed through the same index.
        auto map = [this](auto& v) { return boost::make_iterator_property_map(v.begin(), index); };
        try {
            boost::astar_search(open, start, Estimate(gx, gy),
                                boost::visitor(GoalVisitor<GridVertex>(goal, &expanded))
                                    .weight_map(boost::make_function_property_map<GridEdge, float>(EdgeCost{this}))
                                    .vertex_index_map(index)
                                    .predecessor_map(map(parents))
                                    .distance_map(map(distances))
                                    .rank_map(map(ranks))
                                    .color_map(map(colours)));
        } catch (const FoundGoal&) {
        }
        rows.clear();
        // Walks back from the goal through the predecessors, writing x and y for each point. Boost
        // starts every vertex as its own predecessor, so an unreached goal yields one row.
        for (GridVertex v = goal;; v = parents[Index(v)]) {
            rows.push_back(double(v[0]));
            rows.push_back(double(v[1]));
            if (v == start || parents[Index(v)] == v) break;
        }
        // The number of points written, shown as "by boost" under "cells".
        return rows.size() / 2;
    }

    Grid2 grid;
    IndexMap index;
    Open open;
    std::vector<float> costs;
    std::vector<GridVertex> parents;
    std::vector<float> distances;
    std::vector<float> ranks;
    std::vector<boost::default_color_type> colours;
};

// The whole command on a 1024² random-cost array: set-up, search and the path
// written out, against Boost doing the same from the same array.
void CompareCommand() {
    // Kind 1 is the random-cost grid.
    const BenchGrid& g = GridFor(1, 1024);
    ValArray cost;
    ValArrayDim(cost, g.size, g.size);
    // The grid's values are copied into the array's storage in the same row order.
    std::copy(g.values.begin(), g.values.end(), cost.data);
    BoostCommand boost(g.size);
    std::vector<double> rows;
    std::vector<double> mine, theirs;
    double n = 0;
    size_t m = 0;
    for (int r = 0; r < 7; ++r) {
        // A fresh result array each round, so writing it out is timed every time.
        ValArray result;
        Clock::time_point begin = Clock::now();
        // Weight 0.5, as in ParamsFor. The value returned is printed in the "cells" column.
        n = FindPath(cost, result, 0.5, g.startX, g.startY, g.goalX, g.goalY);
        mine.push_back(SecondsSince(begin));
        begin = Clock::now();
        m = boost.Run(g.values, g.startX, g.startY, g.goalX, g.goalY, rows);
        theirs.push_back(SecondsSince(begin));
    }
    const double a = Median(mine), b = Median(theirs);
    std::printf("%-14s %12.3f %12.3f %7.2fx %10s %10s %10.0f %10zu\n", "FindPath/1024", a * 1e3, b * 1e3, b / a, "", "",
                n, m);
}
#endif

void Sizes(benchmark::internal::Benchmark* b) {
    for (int kind = 0; kind < 4; ++kind) {
        // Four kinds times five sizes gives twenty cases per registered benchmark, each as {kind,
        // size}.
        for (int64_t size : {64, 128, 256, 512, 1024}) b->Args({kind, size});
    }
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(PlannerSetup)->Apply(Sizes);
BENCHMARK(PlannerSearch)->Apply(Sizes);
#if SPOTWEN_BENCH_BOOST_GRAPH
BENCHMARK(BoostSearch)->Apply(Sizes);
#endif

}  // namespace

// Initialize removes the benchmark library's flags from argv; anything left over is an unknown
// argument and ends the run with 1.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
#if SPOTWEN_BENCH_BOOST_GRAPH
    // The comparison tables come first and are bracketed by load averages, so a busy machine shows
    // in the output. The Google Benchmark cases run after them.
    PrintLoad("before");
    CompareSearches();
    std::printf("\n%-14s %12s %12s %8s %10s %10s %10s %10s\n", "command", "planner ms", "boost ms", "speed", "", "",
                "cells", "by boost");
    CompareCommand();
    PrintLoad("after");
    std::printf("speed: Boost's median time over the planner's; above 1 the planner is faster\n\n");
#else
    std::printf("Boost.Graph not found: no comparison\n");
#endif
    // Runs every registered case, or the ones chosen by the benchmark library's filter flag.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
