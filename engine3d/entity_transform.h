// EntityTransform: one level of the 3D engine's entity transform stack. A level
// composes start x matrices x T(position) x R(last rotation) .. R(first) x S(scale)
// into worldMatrix, rebuilt only when worldValid is 0.
#pragma once

#include <cstdint>

#include "engine3d/matrix4.h"

constexpr int kEntityLevels = 16;
constexpr int kEntityRotations = 16;
constexpr int kEntityMatrices = 16;

struct EntityRotation {
    float angle;  // degrees
    float x, y, z;
};

struct EntityTransform {
    int32_t matrixCount = 0;
    int32_t rotationCount = 0;
    EntityRotation rotations[kEntityRotations] = {};
    float scale[3] = {1, 1, 1};
    float position[3] = {0, 0, 0};
    Matrix4 matrices[kEntityMatrices] = {};
    Matrix4 worldMatrix = IdentityMatrix();
    int32_t worldValid = 1;

    // Identity, no rotations or matrices, unit scale: what PopEntity at the
    // bottom, SetCamera and Begin3D leave.
    void Reset();
    // Brings worldMatrix up to date from the level's parts.
    void Build();
};
