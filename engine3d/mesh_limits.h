// The limits a mesh must keep before it is expanded, drawn or saved: indices
// inside their tables and every frame shaped like frame 0. The object readers
// check them, since a file's counts and indices come from outside.
#pragma once

#include <cstdint>

class MeshObject;

// Packed vertex positions (all frames together, each frame counting at least
// one) that one object may hold. Every per-frame array is sized to what its
// frame holds, so an object takes a frame record per frame and, per position,
// one packed vertex and at most three 88-byte render vertices: a hostile
// file's memory stays bounded and in proportion to the file; real objects
// stay far below.
constexpr int64_t kMaxObjectPositions = 1 << 20;

// True when every colour index lies below the colour count, every normal,
// tangent and binormal index names a table row, u and v have one entry per
// run position, and every frame has frame 0's count with the same run markers
// at the same positions (so every frame expands to as many triangles).
bool MeshDataWithinLimits(const MeshObject& mesh);
