// The open list's heap: sifting moves a hole rather than swapping entries,
// and writes each moved entry's new position into the per-cell table.
#include "pathfind/open_queue.h"

#include <algorithm>

#include "pathfind/reserve_block.h"

OpenQueue::~OpenQueue() {
    delete[] heap_;
    delete[] places_;
}

void OpenQueue::Resize(uint32_t capacity, uint32_t cells) {
    Clear();
    // A queue never holds a cell twice, so a larger capacity is never used.
    capacity = std::min(capacity, cells);
    capacity_ = 0;  // refuses every push until both tables are in place
    ReserveBlock(heap_, heapRoom_, capacity);
    // A kept table has every cell outside the queue already.
    if (ReserveBlock(places_, placeRoom_, cells)) std::fill(places_, places_ + cells, kNotQueued);
    capacity_ = capacity;
}

void OpenQueue::Clear() {
    for (uint32_t i = 0; i < size_; ++i) places_[heap_[i].cell] = kNotQueued;
    size_ = 0;
    nextNumber_ = 0;
}

void OpenQueue::Update(uint32_t cell, float f) {
    const Entry entry{NextKey(f), cell};
    // Renumbering may have moved the cell, so its place is read after.
    const uint32_t place = places_[cell];
    if (place > 0 && entry.key < heap_[(place - 1) / kArity].key) {
        SiftUp(place, entry);
    } else {
        SiftDown(place, entry);
    }
}

void OpenQueue::Renumber() {
    std::sort(heap_, heap_ + size_, [](const Entry& a, const Entry& b) { return a.key < b.key; });
    for (uint32_t i = 0; i < size_; ++i) {
        heap_[i].key = (heap_[i].key & ~uint64_t(UINT32_MAX)) | i;
        places_[heap_[i].cell] = i;
    }
    nextNumber_ = size_;
}

// Locals rather than members in the loops: a store into the position table
// could otherwise alias them and force a reload every level.
void OpenQueue::SiftUp(uint32_t hole, Entry entry) {
    Entry* const heap = heap_;
    uint32_t* const places = places_;
    while (hole > 0) {
        const uint32_t parent = (hole - 1) / kArity;
        if (!(entry.key < heap[parent].key)) break;
        heap[hole] = heap[parent];
        places[heap[hole].cell] = hole;
        hole = parent;
    }
    heap[hole] = entry;
    places[entry.cell] = hole;
}

void OpenQueue::SiftDown(uint32_t hole, Entry entry) {
    Entry* const heap = heap_;
    uint32_t* const places = places_;
    const uint64_t size = size_;
    for (;;) {
        // 64-bit: on the largest grids four times a position overflows 32 bits.
        const uint64_t first = uint64_t(kArity) * hole + 1;
        if (first >= size) break;
        // The least of up to kArity children.
        const uint64_t end = std::min<uint64_t>(first + kArity, size);
        uint32_t least = uint32_t(first);
        uint64_t leastKey = heap[least].key;
        for (uint32_t child = least + 1; child < end; ++child) {
            const uint64_t key = heap[child].key;
            if (key < leastKey) {
                least = child;
                leastKey = key;
            }
        }
        if (!(leastKey < entry.key)) break;
        heap[hole] = heap[least];
        places[heap[hole].cell] = hole;
        hole = least;
    }
    heap[hole] = entry;
    places[entry.cell] = hole;
}
