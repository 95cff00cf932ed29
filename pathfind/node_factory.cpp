// The node pool: n separately allocated nodes handed out by a counter.
#include "pathfind/node_factory.h"

NodeFactory::~NodeFactory() { FreeNodes(); }

bool NodeFactory::ResizePool(uint32_t n) {
    if (n == 0) return false;
    FreeNodes();
    nodes_ = new Node*[n];
    // count_ follows the fill, so a throw part way leaves a pool the
    // destructor can free.
    for (uint32_t i = 0; i < n; ++i) {
        nodes_[i] = new Node();
        count_ = i + 1;
    }
    return true;
}

Node* NodeFactory::TakeNode() {
    if (nodes_ == nullptr || nextFree_ >= count_) return nullptr;
    return nodes_[nextFree_++];
}

void NodeFactory::ReleaseNode() {
    if (nextFree_ > 0) --nextFree_;
}

void NodeFactory::FreeNodes() {
    for (uint32_t i = count_; i > 0; --i) delete nodes_[i - 1];
    delete[] nodes_;
    nodes_ = nullptr;
    count_ = 0;
    nextFree_ = 0;
}
