// The node pool: one block of nodes handed out by a counter.
#include "pathfind/node_factory.h"

#include "pathfind/reserve_block.h"

NodeFactory::~NodeFactory() { delete[] nodes_; }

bool NodeFactory::ResizePool(uint32_t n) {
    if (n == 0) return false;
    nextFree_ = 0;
    // Unsized first, so a throwing allocation leaves a pool that is merely empty.
    count_ = 0;
    ReserveBlock(nodes_, capacity_, n);
    count_ = n;
    return true;
}

void NodeFactory::ReleaseNode() {
    if (nextFree_ > 0) --nextFree_;
}
