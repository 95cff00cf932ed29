// ObjectSlot: one of the 4096 numbered places of the 3D engine that hold an
// object (one sub-mesh from an object file or built by code, or a model's
// several sub-meshes with the textures the slot owns).
#pragma once

#include <cstdint>
#include <vector>

#include "engine3d/mesh.h"
#include "runtime/grow_array.h"

constexpr int32_t kObjectSlotCount = 4096;

struct ObjectSlot {
    uint8_t valid = 0;
    uint8_t isModel = 0;
    std::vector<MeshObjectX> subMeshes;
    GrowArray<uint32_t> textureIds;

    // Frees every sub-mesh with its GPU data and the slot's textures.
    void Clear();
    // Hands the slot's textures to the release hook and empties the list,
    // keeping its storage when keepStorage is set.
    void ReleaseTextures(bool keepStorage);
};

// The slot being built by code, -1 when none.
extern int32_t currentBuildSlot;
