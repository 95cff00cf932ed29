// OpenQueue: the planner's open list as a binary min-heap of cells keyed by
// (f, insertion number). The number grows with every insertion and update, so
// among equal f the cell inserted first leaves first, just as from a list kept
// sorted by f where each node goes in front of its equals. A per-cell table
// holds each open cell's heap position, for updates in place.
#pragma once

#include <cstdint>

class OpenQueue {
public:
    OpenQueue() = default;
    OpenQueue(const OpenQueue&) = delete;
    OpenQueue& operator=(const OpenQueue&) = delete;
    ~OpenQueue();

    // Room for capacity open cells on a grid of cells cells, all closed to
    // the queue; storage is kept when it is already large enough.
    void Resize(uint32_t capacity, uint32_t cells);
    // Empties the queue; only the positions of the cells in it are reset.
    void Clear();

    bool Empty() const { return size_ == 0; }
    uint32_t Size() const { return size_; }
    bool Full() const { return size_ == capacity_; }
    bool Contains(uint32_t cell) const { return places_[cell] != kNotQueued; }

    // Adds a cell that is not in the queue; false, changing nothing, when full.
    bool Push(uint32_t cell, float f);
    // Gives a queued cell a new f and counts it as inserted now.
    void Update(uint32_t cell, float f);
    // Removes and returns the cell of least (f, insertion number).
    uint32_t Pop();

private:
    static constexpr uint32_t kNotQueued = UINT32_MAX;

    struct Entry {
        float f;
        uint32_t cell;
        uint64_t order;
    };

    static bool Before(const Entry& a, const Entry& b) {
        return a.f < b.f || (a.f == b.f && a.order < b.order);
    }
    void SiftUp(uint32_t hole, Entry entry);
    void SiftDown(uint32_t hole, Entry entry);

    Entry* heap_ = nullptr;
    uint32_t* places_ = nullptr;  // heap position per cell, or kNotQueued
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
    uint32_t heapRoom_ = 0;
    uint32_t placeRoom_ = 0;
    uint64_t nextOrder_ = 0;
};
