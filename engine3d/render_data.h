// Shared by the expansion and the normal computation: one packed vertex of a
// frame decoded into a full vertex (v negated, colour turned into rgb).
#pragma once

#include <cstdint>

class MeshObject;
struct MeshFrame;
struct MeshVertex;

// Expects the limits that MeshDataWithinLimits checks (mesh_limits.h).
void ExpandPackedVertex(const MeshObject& mesh, const MeshFrame& frame, int32_t runPosition, MeshVertex& out);
