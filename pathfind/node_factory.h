// NodeFactory: the planner's node pool. The nodes live in one block made when
// the pool is sized (and kept for a later sizing that fits) and are handed out
// in order; handing back is only a count, which is sound because the planner
// returns all handed-out nodes together.
#pragma once

#include <cstdint>

#include "pathfind/node.h"

class NodeFactory {
public:
    NodeFactory() = default;
    NodeFactory(const NodeFactory&) = delete;
    NodeFactory& operator=(const NodeFactory&) = delete;
    virtual ~NodeFactory();

    // n = 0 is refused and keeps the pool; otherwise the pool holds n nodes,
    // none handed out. Stays safe to destroy if the allocation throws.
    bool ResizePool(uint32_t n);
    // The next node in order, or none when the pool is used up or never sized.
    Node* TakeNode() { return nodes_ != nullptr && nextFree_ < count_ ? nodes_ + nextFree_++ : nullptr; }
    void ReleaseNode();
    // Hands back n nodes at once, stopping at none handed out.
    void ReleaseNodes(uint32_t n) { nextFree_ = n < nextFree_ ? nextFree_ - n : 0; }

    uint32_t Count() const { return count_; }
    // Nodes counted as handed out: those at indices below this.
    uint32_t Taken() const { return nextFree_; }
    Node* At(uint32_t index) const { return nodes_ + index; }
    uint32_t IndexOf(const Node* node) const { return static_cast<uint32_t>(node - nodes_); }

private:
    uint32_t count_ = 0;
    uint32_t capacity_ = 0;
    Node* nodes_ = nullptr;
    uint32_t nextFree_ = 0;
};
