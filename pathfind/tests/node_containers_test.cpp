/*
 * Unit tests for two node containers used by the pathfinding code: a hash table that chains nodes
 * per bucket by cell coordinates, and a factory that hands out nodes from a fixed pool. The table
 * tests tie bucket indices to coordinates and check insertion refusals and chain order. They then
 * walk an Iterator through finding, erasing and a full traversal, and check that a copy and an
 * assignment keep the bit count. The factory test follows one counter as nodes are taken, released
 * past zero, and kept when a resize is refused. Nodes live on the test's stack or in a vector, and
 * the table links them through their next field.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pathfind/node_factory.h"
#include "pathfind/node_hash_table.h"

namespace {

Node MakeNode(int32_t x, int32_t y) {
    Node n;
    n.x = x;
    n.y = y;
    return n;
}

TEST(PathNodeHashTable, ResizeClampsBits) {
    NodeHashTable table;
    EXPECT_EQ(table.Bits(), 0u);
    // Requests above 24 come back as 24, and the results for 7 and 8 show an odd count dropping to
    // the even value below it.
    EXPECT_EQ(table.ResizeBuckets(25), 24u);
    EXPECT_EQ(table.ResizeBuckets(7), 6u);
    EXPECT_EQ(table.ResizeBuckets(8), 8u);
    // With 8 bits the table has 256 buckets, so cell (15, 15) maps to 15 + 16 * 15 = 255, the last
    // one.
    EXPECT_EQ(table.BucketIndex(15, 15), 255u);
}

TEST(PathNodeHashTable, BucketsTileSixteenBySixteen) {
    NodeHashTable table;
    table.ResizeBuckets(8);
    // At 8 bits both coordinates repeat every 16 cells, and (19, 21) is (3, 5) shifted by 16 on
    // each axis, so both share bucket 83.
    EXPECT_EQ(table.BucketIndex(3, 5), table.BucketIndex(19, 21));
    EXPECT_NE(table.BucketIndex(3, 5), table.BucketIndex(5, 3));
    EXPECT_EQ(table.BucketIndex(3, 5), 3u + 16u * 5u);
    // Negative cells still land inside the table.
    EXPECT_LT(table.BucketIndex(-1, -7), 256u);
}

TEST(PathNodeHashTable, InsertRefusesNoneAndDuplicates) {
    NodeHashTable table;
    table.ResizeBuckets(8);
    Node a = MakeNode(3, 5);
    Node b = MakeNode(19, 21);
    EXPECT_FALSE(table.InsertNode(nullptr));
    EXPECT_TRUE(table.InsertNode(&a));
    EXPECT_TRUE(table.InsertNode(&b));
    EXPECT_FALSE(table.InsertNode(&a));  // already in the chain behind b
    EXPECT_EQ(table.CountNodes(), 2u);
    EXPECT_EQ(b.next, &a);  // the newest node heads the chain
}

// One chain of three nodes (all in bucket 0 with bits 8); each position is
// found and unlinked, leaving the other two in order.
TEST(PathNodeHashTable, FindAndEraseAtEveryChainPosition) {
    // Each target gets a fresh table and fresh nodes, because Erase unlinks the found node and a
    // later pass would miss it.
    for (int target = 0; target < 3; ++target) {
        NodeHashTable table;
        table.ResizeBuckets(8);
        Node nodes[3] = {MakeNode(0, 0), MakeNode(16, 0), MakeNode(0, 16)};
        for (Node& n : nodes) table.InsertNode(&n);  // chain: nodes[2], nodes[1], nodes[0]
        const int32_t x = nodes[target].x;
        const int32_t y = nodes[target].y;
        NodeHashTable::Iterator it(&table);
        ASSERT_EQ(it.FindNode(x, y), &nodes[target]);
        EXPECT_EQ(it.Erase(), &nodes[target]);
        EXPECT_EQ(table.CountNodes(), 2u);
        // The same iterator is reused after Erase, so a lookup of the removed cell must miss while
        // the other two still resolve.
        EXPECT_EQ(it.FindNode(x, y), nullptr);
        for (int other = 0; other < 3; ++other) {
            if (other != target) {
                EXPECT_EQ(it.FindNode(nodes[other].x, nodes[other].y), &nodes[other]);
            }
        }
    }
}

TEST(PathNodeHashTable, MissingCellAndNoTable) {
    NodeHashTable table;
    table.ResizeBuckets(4);
    NodeHashTable::Iterator it(&table);
    EXPECT_EQ(it.FindNode(1, 1), nullptr);
    // After a miss, Erase and Next return null and do not act on some other node.
    EXPECT_EQ(it.Erase(), nullptr);
    EXPECT_EQ(it.Next(), nullptr);
    NodeHashTable::Iterator none(nullptr);
    EXPECT_EQ(none.FindNode(1, 1), nullptr);
    EXPECT_EQ(none.Begin(), nullptr);
}

TEST(PathNodeHashTable, IterationVisitsAllAndEraseAndNextEmpties) {
    NodeHashTable table;
    table.ResizeBuckets(2);  // 4 buckets of 2 x 2 tiles
    std::vector<Node> nodes;
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 3; ++x) nodes.push_back(MakeNode(x, y));
    }
    for (Node& n : nodes) table.InsertNode(&n);

    NodeHashTable::Iterator it(&table);
    int visited = 0;
    int32_t lastBucket = -1;
    for (Node* n = it.Begin(); n != nullptr; n = it.Next()) {
        // The traversal goes bucket by bucket in rising order, so Bucket() never falls back.
        EXPECT_GE(it.Bucket(), lastBucket);
        lastBucket = it.Bucket();
        ++visited;
    }
    EXPECT_EQ(visited, 9);

    NodeHashTable copy(table);  // shares the nodes, owns its heads
    int erased = 0;
    it.Begin();
    while (it.EraseAndNext() != nullptr) ++erased;
    // Nine counted calls and an empty table afterwards show that each call removed one node.
    EXPECT_EQ(erased, 9);
    EXPECT_EQ(table.CountNodes(), 0u);
    // Erasing through the original must leave the copy's bit count unchanged.
    EXPECT_EQ(copy.Bits(), 2u);

    NodeHashTable assigned;
    assigned = copy;
    // Self-assignment must leave the table's settings intact.
    assigned = assigned;
    EXPECT_EQ(assigned.Bits(), 2u);
}

TEST(PathNodeFactory, HandsOutInOrderAndCountsBack) {
    NodeFactory pool;
    EXPECT_EQ(pool.TakeNode(), nullptr);  // never sized
    pool.ReleaseNode();                   // at 0 stays 0
    ASSERT_TRUE(pool.ResizePool(3));
    Node* first = pool.TakeNode();
    Node* second = pool.TakeNode();
    Node* third = pool.TakeNode();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_NE(second, third);
    EXPECT_EQ(pool.TakeNode(), nullptr);  // used up
    for (int i = 0; i < 5; ++i) pool.ReleaseNode();
    EXPECT_EQ(pool.TakeNode(), first);  // back at the start, not below

    EXPECT_FALSE(pool.ResizePool(0));
    EXPECT_EQ(pool.Count(), 3u);
    EXPECT_EQ(pool.TakeNode(), second);  // the old nodes and counter stay
}

}  // namespace
