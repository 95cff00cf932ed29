// OpenQueue: the planner's open list as a four-way min-heap of cells keyed by
// (f, insertion number). The number grows with every insertion and update, so
// among equal f the cell inserted first leaves first, just as from a list kept
// sorted by f where each node goes in front of its equals. A per-cell table
// holds each open cell's heap position, for updates in place.
#pragma once

#include <cstdint>
#include <cstring>

class OpenQueue {
public:
    // Insertion numbers fit 32 bits beside f in one 64-bit key; when they run
    // out the queued cells are renumbered in order. Tests pass a small limit.
    explicit OpenQueue(uint64_t numberLimit = uint64_t(1) << 32) : numberLimit_(numberLimit) {}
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
    bool Contains(uint32_t cell) const { return places_[cell] != kNotQueued; }

    // Adds a cell that is not in the queue; false, changing nothing, when full.
    bool Push(uint32_t cell, float f) {
        if (size_ >= capacity_) return false;
        // The key first: running out of numbers renumbers the queued cells,
        // which must not yet include the slot being filled.
        const Entry entry{NextKey(f), cell};
        SiftUp(size_++, entry);
        return true;
    }
    // Gives a queued cell a new f and counts it as inserted now.
    void Update(uint32_t cell, float f);
    // Removes and returns the cell of least (f, insertion number).
    uint32_t Pop() {
        const uint32_t cell = heap_[0].cell;
        places_[cell] = kNotQueued;
        if (--size_ > 0) SiftDown(0, heap_[size_]);
        return cell;
    }

private:
    static constexpr uint32_t kNotQueued = UINT32_MAX;
    // Four children per entry: half the depth of a binary heap.
    static constexpr uint32_t kArity = 4;

    struct Entry {
        uint64_t key;  // f's order-preserving bits above the insertion number
        uint32_t cell;
    };

    // The bits of f as an unsigned number in the order of the floats, with
    // -0 and +0 equal, as they compare.
    static uint32_t OrderedBits(float f) {
        f += 0.0f;
        uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
    }
    uint64_t NextKey(float f) {
        if (nextNumber_ >= numberLimit_) Renumber();
        return (uint64_t(OrderedBits(f)) << 32) | nextNumber_++;
    }
    // Numbers the queued cells 0, 1, ... in their order, which keeps the heap.
    void Renumber();
    void SiftUp(uint32_t hole, Entry entry);
    void SiftDown(uint32_t hole, Entry entry);

    Entry* heap_ = nullptr;
    uint32_t* places_ = nullptr;  // heap position per cell, or kNotQueued
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
    uint32_t heapRoom_ = 0;
    uint32_t placeRoom_ = 0;
    uint64_t nextNumber_ = 0;
    uint64_t numberLimit_;
};
