// Emptying object slots.
#include "engine3d/object_slot.h"

#include "engine3d/gpu_hooks.h"

int32_t currentBuildSlot = -1;

void ObjectSlot::ReleaseTextures(bool keepStorage) {
    if (textureIds.Count() > 0 && meshGpuHooks.releaseTextures) {
        meshGpuHooks.releaseTextures(textureIds.Count(), textureIds.Data());
    }
    if (keepStorage) {
        EmptyKeepingStorage(textureIds);
    } else {
        textureIds.Clear();
    }
}

void ObjectSlot::Clear() {
    // Swapping with an empty vector frees the storage, which clear() would keep.
    std::vector<MeshObjectX>().swap(subMeshes);
    valid = 0;
    isModel = 0;
    ReleaseTextures(false);
}
