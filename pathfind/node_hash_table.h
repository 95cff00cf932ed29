// NodeHashTable: the planner's closed set, a fixed table of bucket chains keyed
// by cell, and its Iterator, which remembers the link holding the node it found
// so the node can be unlinked without a second search. Owns no nodes.
#pragma once

#include <cstdint>

#include "pathfind/node.h"

class NodeFactory;

class NodeHashTable {
public:
    NodeHashTable();
    NodeHashTable(const NodeHashTable& other);
    NodeHashTable& operator=(const NodeHashTable& other);
    virtual ~NodeHashTable();

    // Clamps bits to at most 24 and even, then makes 2^bits empty buckets; the
    // old chains are forgotten, not released. Returns the bits used.
    uint32_t ResizeBuckets(uint32_t bits);
    uint32_t Bits() const { return bits_; }

    // Cells tile the table in blocks of 2^(bits/2) by 2^(bits/2).
    uint32_t BucketIndex(int32_t x, int32_t y) const {
        const uint32_t shift = bits_ / 2;
        const uint32_t mask = (1u << shift) - 1;
        return (static_cast<uint32_t>(x) & mask) | ((static_cast<uint32_t>(y) & mask) << shift);
    }

    // Puts node at the head of its chain; refuses no node and a node already there.
    bool InsertNode(Node* node);
    uint32_t CountNodes() const;
    void ClearBuckets();
    // Hands every node in the chains back to pool, then empties the table.
    void ReturnNodesToPool(NodeFactory& pool);

    class Iterator {
    public:
        explicit Iterator(NodeHashTable* table) : table_(table) {}

        // Finds the first node of cell (x, y) in its chain; link ends at the
        // place that holds it (or where it would be appended).
        Node* FindNode(int32_t x, int32_t y);
        // Unlinks the current node; current and link stay.
        Node* Erase();
        Node* Next();
        // Unlinks the current node and moves on to the node that followed it.
        Node* EraseAndNext();
        Node* Begin();

        Node* Current() const { return current_; }
        int32_t Bucket() const { return bucket_; }

    private:
        // Moves to the first node of the lowest non-empty bucket from first on.
        Node* SeekBucket(uint32_t first);

        NodeHashTable* table_ = nullptr;
        int32_t bucket_ = 0;
        Node* current_ = nullptr;
        Node** link_ = nullptr;
    };

private:
    uint32_t BucketCount() const { return 1u << bits_; }

    Node** buckets_ = nullptr;
    uint32_t bits_ = 0;
};
