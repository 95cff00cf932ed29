/*
 * Checks FixedDeque, a deque kept in a ring of fixed capacity whose pushes, insertions, pops and
 * erasures return false instead of growing or acting out of range. Small cases pin down ring
 * slots, end and past-the-end indices, and the full, empty and zero-capacity states. A random run
 * then compares it with std::deque after every step.
 */
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

#include "pathfind/fixed_deque.h"

namespace {

// Reads front to back through At, so it sees the logical order whatever ring slot each element
// sits in.
std::vector<int> Contents(FixedDeque<int>& d) {
    std::vector<int> out;
    for (uint32_t i = 0; i < d.Size(); ++i) out.push_back(d.At(i));
    return out;
}

TEST(PathFixedDeque, RingSlotsAndMiddleErase) {
    const int P = 1, Q = 2, R = 3;
    FixedDeque<int> d(4);
    ASSERT_TRUE(d.PushBack(P));
    ASSERT_TRUE(d.PushFront(Q));
    ASSERT_TRUE(d.PushFront(R));
    EXPECT_EQ(Contents(d), (std::vector<int>{R, Q, P}));
    // R sits in slot 2, Q in slot 3 and P in slot 0: the front wrapped.
    EXPECT_EQ(&d.At(0) - &d.At(2), 2);
    // P went into slot 0 and each PushFront stepped the head back, Q to slot 3 and R to slot 2:
    // At(0) minus At(2) is 2 - 0 and At(1) minus At(2) is 3 - 0.
    EXPECT_EQ(&d.At(1) - &d.At(2), 3);

    FixedDeque<int> copy(4);
    copy.PushBack(P);
    copy.PushFront(Q);
    copy.PushFront(R);
    // Two equal wrapped deques: one loses its middle element, the other its front.
    EXPECT_TRUE(d.EraseAt(1));
    EXPECT_EQ(Contents(d), (std::vector<int>{R, P}));
    EXPECT_TRUE(copy.EraseAt(0));
    EXPECT_EQ(Contents(copy), (std::vector<int>{Q, P}));
}

TEST(PathFixedDeque, InsertAtEndsAndBeyond) {
    FixedDeque<int> d(4);
    EXPECT_FALSE(d.InsertAt(1, 9));  // beyond the size of an empty deque
    EXPECT_TRUE(d.InsertAt(0, 1));   // into an empty deque
    EXPECT_TRUE(d.InsertAt(1, 2));   // i = size appends
    EXPECT_TRUE(d.InsertAt(0, 0));   // i = 0 prepends
    EXPECT_FALSE(d.InsertAt(4, 9));  // size + 1
    EXPECT_EQ(Contents(d), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(d.InsertAt(1, 5));   // middle insert fills it
    EXPECT_EQ(d.Size(), 4u);
    EXPECT_EQ(Contents(d), (std::vector<int>{0, 5, 1, 2}));
    // Full: every push and insertion is refused and nothing changes.
    EXPECT_FALSE(d.PushBack(7));
    EXPECT_FALSE(d.PushFront(7));
    // Indices 0 to 5 cover both valid positions and ones past the end; when full, each is refused.
    for (uint32_t i = 0; i <= 5; ++i) EXPECT_FALSE(d.InsertAt(i, 7)) << i;
    EXPECT_EQ(Contents(d), (std::vector<int>{0, 5, 1, 2}));
}

TEST(PathFixedDeque, IndexPastSizeNeverWrapsOntoTheTail) {
    // head 0, tail 2 in a ring of 4: index 6 would land on the tail slot.
    FixedDeque<int> d(4);
    d.PushBack(1);
    d.PushBack(2);
    EXPECT_FALSE(d.InsertAt(6, 9));
    // Erase index 5 would likewise land on slot 1, which holds 2; it too is refused because it is
    // not below the size.
    EXPECT_FALSE(d.EraseAt(5));
    EXPECT_EQ(Contents(d), (std::vector<int>{1, 2}));
}

TEST(PathFixedDeque, EmptyAndZeroCapacityRefuse) {
    FixedDeque<int> zero(0);
    EXPECT_FALSE(zero.PushBack(1));
    EXPECT_FALSE(zero.PushFront(1));
    EXPECT_FALSE(zero.InsertAt(0, 1));
    EXPECT_TRUE(zero.Empty());
    EXPECT_EQ(zero.Size(), 0u);

    FixedDeque<int> d(3);
    EXPECT_FALSE(d.PopBack());
    EXPECT_FALSE(d.PopFront());
    EXPECT_FALSE(d.EraseAt(0));
    d.PushBack(4);
    // Resize sets the new capacity and empties the deque, even while it holds an element.
    EXPECT_TRUE(d.Resize(2));
    EXPECT_TRUE(d.Empty());
    EXPECT_EQ(d.Capacity(), 2u);
}

TEST(PathFixedDeque, EraseOfBackMatchesPopBack) {
    FixedDeque<int> a(5), b(5);
    for (int v : {1, 2, 3}) {
        a.PushFront(v);
        b.PushFront(v);
    }
    // Pushing 1, 2 and 3 at the front leaves 3, 2, 1, so the last index holds 1.
    EXPECT_TRUE(a.EraseAt(a.Size() - 1));
    EXPECT_TRUE(b.PopBack());
    EXPECT_EQ(Contents(a), Contents(b));
    EXPECT_EQ(a.Back(), b.Back());
}

// Random operations against std::deque, over several capacities, so wrapped
// rings, rebuilds and full and empty states all occur.
TEST(PathFixedDeque, MatchesStdDequeUnderRandomOperations) {
    std::mt19937 rng(1234);
    for (uint32_t capacity : {1u, 2u, 3u, 7u, 16u}) {
        FixedDeque<int> d(capacity);
        std::deque<int> ref;
        for (int step = 0; step < 4000; ++step) {
            // Ops 0 to 5 are push back, push front, pop back, pop front, insert and erase.
            const int op = static_cast<int>(rng() % 6);
            const int value = static_cast<int>(rng() % 1000);
            const bool full = ref.size() == capacity;
            const uint32_t size = static_cast<uint32_t>(ref.size());
            if (op == 0) {
                ASSERT_EQ(d.PushBack(value), !full);
                if (!full) ref.push_back(value);
            } else if (op == 1) {
                ASSERT_EQ(d.PushFront(value), !full);
                if (!full) ref.push_front(value);
            } else if (op == 2) {
                ASSERT_EQ(d.PopBack(), !ref.empty());
                if (!ref.empty()) ref.pop_back();
            } else if (op == 3) {
                ASSERT_EQ(d.PopFront(), !ref.empty());
                if (!ref.empty()) ref.pop_front();
            } else if (op == 4) {
                // Indices run up to size + 1, one past the last insertion point, so refused
                // inserts are drawn as well.
                const uint32_t i = rng() % (size + 2);
                const bool ok = i <= size && !full;
                ASSERT_EQ(d.InsertAt(i, value), ok) << "capacity " << capacity << " step " << step;
                if (ok) ref.insert(ref.begin() + i, value);
            } else {
                // Indices run up to size, the first one that cannot be erased.
                const uint32_t i = rng() % (size + 1);
                const bool ok = i < size;
                ASSERT_EQ(d.EraseAt(i), ok);
                if (ok) ref.erase(ref.begin() + i);
            }
            ASSERT_EQ(d.Size(), ref.size());
            ASSERT_EQ(d.Empty(), ref.empty());
            for (uint32_t k = 0; k < ref.size(); ++k) ASSERT_EQ(d.At(k), ref[k]);
            if (!ref.empty()) {
                ASSERT_EQ(d.Back(), ref.back());
            }
        }
    }
}

}  // namespace
