// The closed set's bucket table and its cursor.
#include "pathfind/node_hash_table.h"

#include <algorithm>

#include "pathfind/node_factory.h"

// The default table has bits 0, so it has a single zeroed bucket and BucketIndex masks every cell
// to bucket 0.
NodeHashTable::NodeHashTable() : buckets_(new Node*[1]()), bits_(0) {}

// Only the bucket heads are copied, so both tables then link into the same node chains.
NodeHashTable::NodeHashTable(const NodeHashTable& other)
    : buckets_(new Node*[other.BucketCount()]), bits_(other.bits_) {
    std::copy(other.buckets_, other.buckets_ + other.BucketCount(), buckets_);
}

NodeHashTable& NodeHashTable::operator=(const NodeHashTable& other) {
    if (this == &other) return *this;
    // The new array is made first, so a failed allocation leaves this table whole.
    Node** copy = new Node*[other.BucketCount()];
    std::copy(other.buckets_, other.buckets_ + other.BucketCount(), copy);
    delete[] buckets_;
    buckets_ = copy;
    bits_ = other.bits_;
    return *this;
}

NodeHashTable::~NodeHashTable() { delete[] buckets_; }

uint32_t NodeHashTable::ResizeBuckets(uint32_t bits) {
    // Bits are capped at 24 and made even so x and y get equal halves; for example 7 becomes 6,
    // giving 64 buckets indexed by 3 bits of x and 3 of y.
    if (bits > 24) bits = 24;
    bits &= ~1u;
    // The () zeroes the buckets, and the old array is deleted only after the new one exists, so a
    // throwing allocation leaves the table as it was.
    Node** fresh = new Node*[1u << bits]();
    delete[] buckets_;
    buckets_ = fresh;
    bits_ = bits;
    return bits_;
}

bool NodeHashTable::InsertNode(Node* node) {
    if (node == nullptr) return false;
    Node*& head = buckets_[BucketIndex(node->x, node->y)];
    // Duplicates are found by pointer only: a different node with the same x and y is still put at
    // the head, ahead of the older one, so FindNode returns the newer.
    for (Node* n = head; n != nullptr; n = n->next) {
        if (n == node) return false;
    }
    node->next = head;
    head = node;
    return true;
}

uint32_t NodeHashTable::CountNodes() const {
    uint32_t count = 0;
    for (uint32_t b = 0; b < BucketCount(); ++b) {
        for (Node* n = buckets_[b]; n != nullptr; n = n->next) ++count;
    }
    return count;
}

void NodeHashTable::ClearBuckets() { std::fill(buckets_, buckets_ + BucketCount(), nullptr); }

void NodeHashTable::ReturnNodesToPool(NodeFactory& pool) {
    for (uint32_t b = 0; b < BucketCount(); ++b) {
        // Each chained node hands back one count, since the pool tracks only how many are taken.
        for (Node* n = buckets_[b]; n != nullptr; n = n->next) pool.ReleaseNode();
    }
    ClearBuckets();
}

Node* NodeHashTable::Iterator::FindNode(int32_t x, int32_t y) {
    if (table_ == nullptr) return nullptr;
    const uint32_t bucket = table_->BucketIndex(x, y);
    Node** link = &table_->buckets_[bucket];
    while (*link != nullptr && !((*link)->x == x && (*link)->y == y)) link = &(*link)->next;
    bucket_ = static_cast<int32_t>(bucket);
    link_ = link;
    current_ = *link;
    return current_;
}

Node* NodeHashTable::Iterator::Erase() {
    if (current_ == nullptr) return nullptr;
    *link_ = current_->next;
    return current_;
}

Node* NodeHashTable::Iterator::Next() {
    if (current_ == nullptr) return nullptr;
    if (current_->next != nullptr) {
        link_ = &current_->next;
        current_ = current_->next;
        return current_;
    }
    // At the end of a chain the search moves on from the bucket after the current one, which
    // FindNode or SeekBucket set.
    return SeekBucket(static_cast<uint32_t>(bucket_) + 1);
}

Node* NodeHashTable::Iterator::EraseAndNext() {
    if (current_ == nullptr) return nullptr;
    Node* removed = current_;
    *link_ = removed->next;
    if (removed->next != nullptr) {
        // link now holds the following node, so it stays where it is.
        current_ = removed->next;
    } else {
        SeekBucket(static_cast<uint32_t>(bucket_) + 1);
    }
    return removed;
}

Node* NodeHashTable::Iterator::Begin() {
    if (table_ == nullptr) return nullptr;
    return SeekBucket(0);
}

Node* NodeHashTable::Iterator::SeekBucket(uint32_t first) {
    current_ = nullptr;
    // When no bucket from first on has a node, current becomes none while bucket and link keep
    // their old values.
    for (uint32_t b = first; b < table_->BucketCount(); ++b) {
        if (table_->buckets_[b] != nullptr) {
            bucket_ = static_cast<int32_t>(b);
            link_ = &table_->buckets_[b];
            current_ = *link_;
            break;
        }
    }
    return current_;
}
