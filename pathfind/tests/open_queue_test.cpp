#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "pathfind/open_queue.h"

namespace {

// The order the queue must keep: least f first, and among equal f the cell
// inserted (or updated) first.
struct ReferenceQueue {
    struct Item {
        float f;
        uint64_t number;
        uint32_t cell;
    };
    std::vector<Item> items;
    uint64_t next = 0;

    void Push(uint32_t cell, float f) { items.push_back({f, next++, cell}); }
    void Update(uint32_t cell, float f) {
        for (Item& item : items) {
            if (item.cell == cell) item = {f, next++, cell};
        }
    }
    uint32_t Pop() {
        size_t best = 0;
        for (size_t i = 1; i < items.size(); ++i) {
            const Item& a = items[i];
            const Item& b = items[best];
            if (a.f < b.f || (a.f == b.f && a.number < b.number)) best = i;
        }
        const uint32_t cell = items[best].cell;
        items.erase(items.begin() + long(best));
        return cell;
    }
};

// Random pushes, updates and pops on few distinct keys (so ties are the rule),
// with signed zeros, negatives and infinities; small number limits make the
// queue renumber itself many times along the way.
TEST(PathOpenQueue, PopsInKeyThenInsertionOrder) {
    const float keys[] = {0.0f, -0.0f, 1.0f, 1.5f, 2.0f, -3.0f, 1e30f, std::numeric_limits<float>::infinity()};
    for (uint64_t limit : {uint64_t(3), uint64_t(17), uint64_t(1) << 32}) {
        std::mt19937 rng{uint32_t(limit)};
        const uint32_t cells = 64;
        OpenQueue queue(limit);
        queue.Resize(cells, cells);
        ReferenceQueue reference;
        std::vector<bool> queued(cells, false);
        for (int op = 0; op < 20000; ++op) {
            const uint32_t cell = rng() % cells;
            const float f = keys[rng() % 8];
            const uint32_t kind = rng() % 3;
            if (kind == 0 && !queue.Empty()) {
                const uint32_t popped = queue.Pop();
                ASSERT_EQ(popped, reference.Pop()) << "limit " << limit << " op " << op;
                queued[popped] = false;
            } else if (queued[cell]) {
                queue.Update(cell, f);
                reference.Update(cell, f);
            } else {
                ASSERT_TRUE(queue.Push(cell, f));
                reference.Push(cell, f);
                queued[cell] = true;
            }
            ASSERT_EQ(queue.Size(), reference.items.size());
            ASSERT_EQ(queue.Contains(cell), queued[cell]);
        }
        while (!queue.Empty()) ASSERT_EQ(queue.Pop(), reference.Pop());
    }
}

TEST(PathOpenQueue, RefusesPushesBeyondCapacityAndClearsForReuse) {
    OpenQueue queue;
    queue.Resize(2, 10);
    EXPECT_TRUE(queue.Push(4, 1.0f));
    EXPECT_TRUE(queue.Push(7, 1.0f));
    EXPECT_FALSE(queue.Push(9, 0.5f));  // full: nothing changes
    EXPECT_EQ(queue.Size(), 2u);
    EXPECT_FALSE(queue.Contains(9));
    EXPECT_EQ(queue.Pop(), 4u);
    queue.Clear();
    EXPECT_TRUE(queue.Empty());
    EXPECT_FALSE(queue.Contains(7));
    // A larger grid after a smaller one: every cell starts outside the queue.
    queue.Resize(100, 100);
    for (uint32_t cell = 0; cell < 100; ++cell) ASSERT_FALSE(queue.Contains(cell));
    EXPECT_TRUE(queue.Push(99, 2.0f));
    EXPECT_TRUE(queue.Push(0, 2.0f));
    EXPECT_EQ(queue.Pop(), 99u);
    EXPECT_EQ(queue.Pop(), 0u);
}

}  // namespace
