// The open list's heap: sifting moves a hole rather than swapping entries,
// and writes each moved entry's new position into the per-cell table.
#include "pathfind/open_queue.h"

#include <algorithm>

OpenQueue::~OpenQueue() {
    delete[] heap_;
    delete[] places_;
}

void OpenQueue::Resize(uint32_t capacity, uint32_t cells) {
    Clear();
    // A queue never holds a cell twice, so a larger capacity is never used.
    capacity = std::min(capacity, cells);
    capacity_ = 0;  // refuses every push until both tables are in place
    if (capacity > heapRoom_) {
        delete[] heap_;
        heap_ = nullptr;
        heapRoom_ = 0;
        heap_ = new Entry[capacity];
        heapRoom_ = capacity;
    }
    if (cells > placeRoom_) {
        delete[] places_;
        places_ = nullptr;
        placeRoom_ = 0;
        places_ = new uint32_t[cells];
        placeRoom_ = cells;
        std::fill(places_, places_ + cells, kNotQueued);
    }
    capacity_ = capacity;
}

void OpenQueue::Clear() {
    for (uint32_t i = 0; i < size_; ++i) places_[heap_[i].cell] = kNotQueued;
    size_ = 0;
    nextOrder_ = 0;
}

bool OpenQueue::Push(uint32_t cell, float f) {
    if (size_ >= capacity_) return false;
    SiftUp(size_++, Entry{f, cell, nextOrder_++});
    return true;
}

void OpenQueue::Update(uint32_t cell, float f) {
    const uint32_t place = places_[cell];
    const Entry entry{f, cell, nextOrder_++};
    if (place > 0 && Before(entry, heap_[(place - 1) / 2])) {
        SiftUp(place, entry);
    } else {
        SiftDown(place, entry);
    }
}

uint32_t OpenQueue::Pop() {
    const uint32_t cell = heap_[0].cell;
    places_[cell] = kNotQueued;
    --size_;
    if (size_ > 0) SiftDown(0, heap_[size_]);
    return cell;
}

void OpenQueue::SiftUp(uint32_t hole, Entry entry) {
    while (hole > 0) {
        const uint32_t parent = (hole - 1) / 2;
        if (!Before(entry, heap_[parent])) break;
        heap_[hole] = heap_[parent];
        places_[heap_[hole].cell] = hole;
        hole = parent;
    }
    heap_[hole] = entry;
    places_[entry.cell] = hole;
}

void OpenQueue::SiftDown(uint32_t hole, Entry entry) {
    for (;;) {
        uint32_t child = 2 * hole + 1;
        if (child >= size_) break;
        if (child + 1 < size_ && Before(heap_[child + 1], heap_[child])) ++child;
        if (!Before(heap_[child], entry)) break;
        heap_[hole] = heap_[child];
        places_[heap_[hole].cell] = hole;
        hole = child;
    }
    heap_[hole] = entry;
    places_[entry.cell] = hole;
}
