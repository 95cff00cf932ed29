// ReserveBlock: the planner's storage rule. A table is allocated again only
// when it must grow, so searches on grids no larger than an earlier one
// allocate nothing.
#pragma once

#include <cstdint>

// Makes block hold at least n items; true when it was allocated anew (its
// items then are default-initialised). A throwing allocation leaves no block.
template <typename T>
bool ReserveBlock(T*& block, uint32_t& room, uint32_t n) {
    if (n <= room) return false;
    delete[] block;
    block = nullptr;
    room = 0;
    block = new T[n];
    room = n;
    return true;
}
