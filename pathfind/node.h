// Node: one search node of the path planner. Nodes live in the planner's pool;
// the open list and the closed set only point at them.
#pragma once

#include <cstdint>

struct Node {
    Node* parent = nullptr;  // the node this one was reached from; none for the start
    int32_t x = 0;
    int32_t y = 0;
    float f = 0.0f;          // ordering key of the open list
    float g = 0.0f;          // cost of the best path found so far from the start
    Node* next = nullptr;    // next node in the same closed-set bucket
};
