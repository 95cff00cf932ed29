// NodeFactory: the planner's node pool. Every node is allocated when the pool
// is sized and handed out in order; handing back is only a count, which is
// sound because the planner returns all handed-out nodes together.
#pragma once

#include <cstdint>

#include "pathfind/node.h"

class NodeFactory {
public:
    NodeFactory() = default;
    NodeFactory(const NodeFactory&) = delete;
    NodeFactory& operator=(const NodeFactory&) = delete;
    virtual ~NodeFactory();

    // n = 0 is refused and keeps the pool; otherwise the old nodes go and n
    // fresh ones are made. Stays safe to destroy if an allocation throws.
    bool ResizePool(uint32_t n);
    // The next node in order, or none when the pool is used up or never sized.
    Node* TakeNode();
    void ReleaseNode();

    uint32_t Count() const { return count_; }

private:
    void FreeNodes();

    uint32_t count_ = 0;
    Node** nodes_ = nullptr;
    uint32_t nextFree_ = 0;
};
