// The node pool: one block of nodes handed out by a counter.
#include "pathfind/node_factory.h"

NodeFactory::~NodeFactory() { delete[] nodes_; }

bool NodeFactory::ResizePool(uint32_t n) {
    if (n == 0) return false;
    nextFree_ = 0;
    if (n > capacity_) {
        // Emptied first, so a throwing allocation leaves a pool that is
        // merely unsized.
        delete[] nodes_;
        nodes_ = nullptr;
        capacity_ = 0;
        count_ = 0;
        nodes_ = new Node[n];
        capacity_ = n;
    }
    count_ = n;
    return true;
}

void NodeFactory::ReleaseNode() {
    if (nextFree_ > 0) --nextFree_;
}
