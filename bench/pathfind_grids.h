// Seeded test grids for the path benchmark: uniform, random costs, 25 % walls
// and a one-cell-corridor maze, each with its start and goal.
#pragma once

#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

struct BenchGrid {
    std::string kind;
    int32_t size = 0;
    std::vector<double> values;  // size * size, 0 is a wall
    int32_t startX = 0, startY = 0, goalX = 0, goalY = 0;
};

// Whether goal can be reached from start over free cells.
inline bool Reachable(const BenchGrid& g) {
    const int32_t n = g.size;
    std::vector<uint8_t> seen(size_t(n) * n, 0);
    std::deque<int32_t> queue{g.startX + n * g.startY};
    seen[size_t(queue.front())] = 1;
    while (!queue.empty()) {
        const int32_t i = queue.front();
        queue.pop_front();
        if (i == g.goalX + n * g.goalY) return true;
        const int32_t x = i % n, y = i / n;
        const int32_t next[4][2] = {{x, y - 1}, {x + 1, y}, {x - 1, y}, {x, y + 1}};
        for (const auto& c : next) {
            if (c[0] < 0 || c[1] < 0 || c[0] >= n || c[1] >= n) continue;
            const int32_t j = c[0] + n * c[1];
            if (seen[size_t(j)] || !(g.values[size_t(j)] > 0)) continue;
            seen[size_t(j)] = 1;
            queue.push_back(j);
        }
    }
    return false;
}

// Recursive backtracker over the odd cells: corridors one cell wide.
inline void CarveMaze(BenchGrid& g, std::mt19937& rng) {
    const int32_t n = g.size;
    const int32_t last = (n - 2) | 1;  // the largest odd coordinate inside
    std::fill(g.values.begin(), g.values.end(), 0.0);
    std::vector<std::pair<int32_t, int32_t>> stack{{1, 1}};
    g.values[size_t(1 + n)] = 1.0;
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        std::pair<int32_t, int32_t> options[4];
        int count = 0;
        const int32_t d[4][2] = {{0, -2}, {2, 0}, {-2, 0}, {0, 2}};
        for (const auto& s : d) {
            const int32_t nx = x + s[0], ny = y + s[1];
            if (nx < 1 || ny < 1 || nx > last || ny > last || nx >= n - 1 || ny >= n - 1) continue;
            if (g.values[size_t(nx) + size_t(n) * ny] > 0) continue;
            options[count++] = {nx, ny};
        }
        if (count == 0) {
            stack.pop_back();
            continue;
        }
        const auto [nx, ny] = options[rng() % uint32_t(count)];
        g.values[size_t((x + nx) / 2) + size_t(n) * ((y + ny) / 2)] = 1.0;
        g.values[size_t(nx) + size_t(n) * ny] = 1.0;
        stack.push_back({nx, ny});
    }
    g.startX = 1;
    g.startY = 1;
    g.goalX = last >= n - 1 ? last - 2 : last;
    g.goalY = g.goalX;
}

inline BenchGrid MakeGrid(const std::string& kind, int32_t size, uint32_t seed = 1) {
    BenchGrid g;
    g.kind = kind;
    g.size = size;
    g.values.assign(size_t(size) * size, 1.0);
    g.goalX = size - 1;
    g.goalY = size - 1;
    std::mt19937 rng(seed);
    if (kind == "random") {
        for (double& v : g.values) v = double(1 + rng() % 9);
    } else if (kind == "walls25") {
        // Redraw until the goal is reachable, keeping the corners free.
        do {
            for (double& v : g.values) v = rng() % 4 == 0 ? 0.0 : 1.0;
            g.values.front() = 1.0;
            g.values.back() = 1.0;
        } while (!Reachable(g));
    } else if (kind == "maze") {
        CarveMaze(g, rng);
    }
    return g;
}
