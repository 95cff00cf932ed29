// Path planner benchmark: grid set-up and search timed apart on uniform,
// random-cost, 25 %-wall and maze grids, with Boost.Graph's astar_search on
// the same grids (when its headers are present) and the ratio of the two.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include "bench/pathfind_grids.h"
#include "pathfind/astar_planner.h"

#if SPOTWEN_BENCH_BOOST_GRAPH
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>
#endif

namespace {

const char* const kKinds[] = {"uniform", "random", "walls25", "maze"};

struct Rate {
    double expansions = 0;
    double seconds = 0;
};
// Search expansions and time per benchmark name, for the closing ratio table.
std::map<std::string, Rate> planner_rates;
std::map<std::string, Rate> boost_rates;

const BenchGrid& GridFor(int kind, int32_t size) {
    static std::map<std::pair<int, int32_t>, BenchGrid> grids;
    auto it = grids.find({kind, size});
    if (it == grids.end()) it = grids.emplace(std::make_pair(kind, size), MakeGrid(kKinds[kind], size)).first;
    return it->second;
}

std::string Key(int kind, int32_t size) { return std::string(kKinds[kind]) + "/" + std::to_string(size); }

PlannerParams ParamsFor(const BenchGrid& g) {
    PlannerParams p;
    p.startX = g.startX;
    p.startY = g.startY;
    p.goalX = g.goalX;
    p.goalY = g.goalY;
    p.diagonalCost = 1;
    p.hashBits = 8;
    p.weight = 0.5f;
    p.width = g.size;
    p.height = g.size;
    p.cells = g.values.data();
    return p;
}

// Planner construction and SetupGrid: normalising, the pool, the lists.
void PlannerSetup(benchmark::State& state) {
    const BenchGrid& g = GridFor(int(state.range(0)), int32_t(state.range(1)));
    for (auto _ : state) {
        AStarPlanner planner;
        benchmark::DoNotOptimize(planner.SetupGrid(ParamsFor(g)));
    }
    state.SetLabel(Key(int(state.range(0)), int32_t(state.range(1))));
}

// The search alone, on a planner set up once.
void PlannerSearch(benchmark::State& state) {
    const int kind = int(state.range(0));
    const BenchGrid& g = GridFor(kind, int32_t(state.range(1)));
    AStarPlanner planner;
    planner.SetupGrid(ParamsFor(g));
    Rate& rate = planner_rates[Key(kind, g.size)];
    rate = Rate();
    double closed = 0, cost = 0, length = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        planner.StartSearch();
        planner.RunSearch();
        const auto end = std::chrono::steady_clock::now();
        state.PauseTiming();
        closed = planner.GetClosedCount();
        cost = planner.GetResultCost();
        length = planner.GetPathLength();
        rate.expansions += closed;
        rate.seconds += std::chrono::duration<double>(end - begin).count();
        planner.ClearSearch();
        state.ResumeTiming();
    }
    state.counters["expanded/s"] = benchmark::Counter(closed, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["expanded"] = closed;
    state.counters["cost"] = cost;
    state.counters["length"] = length;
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
    for (double v : g.values) largest = v > largest ? v : largest;
    Graph graph(size_t(n) * n);
    for (int32_t y = 0; y < n; ++y) {
        for (int32_t x = 0; x < n; ++x) {
            const int32_t next[4][2] = {{x, y - 1}, {x + 1, y}, {x - 1, y}, {x, y + 1}};
            for (const auto& c : next) {
                if (c[0] < 0 || c[1] < 0 || c[0] >= n || c[1] >= n) continue;
                const double v = g.values[size_t(c[0]) + size_t(n) * c[1]];
                if (!(v > 0)) continue;
                boost::add_edge(Vertex(x + n * y), Vertex(c[0] + n * c[1]), float(v / largest + 1.0), graph);
            }
        }
    }
    return graph;
}

struct Manhattan : boost::astar_heuristic<Graph, float> {
    Manhattan(int32_t n, int32_t gx, int32_t gy) : n(n), gx(gx), gy(gy) {}
    float operator()(Vertex v) const {
        const int32_t x = int32_t(v) % n, y = int32_t(v) / n;
        return float(std::abs(gx - x) + std::abs(gy - y));
    }
    int32_t n, gx, gy;
};

struct FoundGoal {};
struct GoalVisitor : boost::default_astar_visitor {
    GoalVisitor(Vertex goal, double* expanded) : goal(goal), expanded(expanded) {}
    void examine_vertex(Vertex v, const Graph&) {
        ++*expanded;
        if (v == goal) throw FoundGoal();
    }
    Vertex goal;
    double* expanded;
};

void BoostSearch(benchmark::State& state) {
    const int kind = int(state.range(0));
    const BenchGrid& g = GridFor(kind, int32_t(state.range(1)));
    const Graph graph = BuildGraph(g);
    const size_t count = boost::num_vertices(graph);
    std::vector<Vertex> parents(count);
    std::vector<float> distances(count);
    std::vector<float> ranks(count);
    std::vector<boost::default_color_type> colours(count);
    const Vertex start = Vertex(g.startX + g.size * g.startY);
    const Vertex goal = Vertex(g.goalX + g.size * g.goalY);
    Rate& rate = boost_rates[Key(kind, g.size)];
    rate = Rate();
    double expanded = 0;
    for (auto _ : state) {
        expanded = 0;
        const auto begin = std::chrono::steady_clock::now();
        try {
            boost::astar_search(graph, start, Manhattan(g.size, g.goalX, g.goalY),
                                boost::visitor(GoalVisitor(goal, &expanded))
                                    .predecessor_map(parents.data())
                                    .distance_map(distances.data())
                                    .rank_map(ranks.data())
                                    .color_map(colours.data()));
        } catch (const FoundGoal&) {
        }
        const auto end = std::chrono::steady_clock::now();
        rate.expansions += expanded;
        rate.seconds += std::chrono::duration<double>(end - begin).count();
    }
    state.counters["expanded/s"] = benchmark::Counter(expanded, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["expanded"] = expanded;
    state.counters["cost"] = distances[goal];
    state.SetLabel(Key(kind, g.size));
}
#endif

void Sizes(benchmark::internal::Benchmark* b) {
    for (int kind = 0; kind < 4; ++kind) {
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

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (boost_rates.empty()) return 0;
    std::printf("\n%-16s %16s %16s %8s\n", "grid", "planner exp/s", "boost exp/s", "ratio");
    for (const auto& [key, planner] : planner_rates) {
        const auto other = boost_rates.find(key);
        if (other == boost_rates.end() || planner.seconds <= 0 || other->second.seconds <= 0) continue;
        const double mine = planner.expansions / planner.seconds;
        const double theirs = other->second.expansions / other->second.seconds;
        std::printf("%-16s %16.0f %16.0f %8.3f\n", key.c_str(), mine, theirs, mine / theirs);
    }
    return 0;
}
