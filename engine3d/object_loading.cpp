// Loading an object slot from a binary or text object file or from a model
// file (";KMW": an INI text naming pictures and object files), and saving a
// slot's first sub-mesh.
#include <cstring>
#include <string>

#include "engine3d/gpu_hooks.h"
#include "engine3d/kmo_file.h"
#include "engine3d/model_file.h"
#include "engine3d/object_slot.h"
#include "engine3d/rainbows3d.h"
#include "runtime/file_system_access.h"

namespace {

bool StartsAsModel(const char* file) {
    const int fd = OpenExistingForRead(file);
    if (fd < 0) return false;
    char head[4] = {0, 0, 0, 0};
    const bool read = ReadFully(fd, head, 4);
    CloseFile(fd);
    return read && std::memcmp(head, ";KMW", 4) == 0;
}

}  // namespace

int32_t Rainbows3D::LoadObject(const char* file, int32_t slotNumber) {
    ObjectSlot* slot = Slot(slotNumber);
    if (!slot) return 0;
    // The build protocol must not go on appending into a slot emptied here.
    if (currentBuildSlot == slotNumber) currentBuildSlot = -1;
    slot->Clear();
    if (StartsAsModel(file)) {
        const int32_t key = meshGpuHooks.spriteColourKey ? meshGpuHooks.spriteColourKey() : kDefaultSpriteColourKey;
        return ReadKmwModel(file, *slot, key) ? 1 : 0;
    }
    slot->subMeshes.emplace_back();
    MeshObjectX& mesh = slot->subMeshes[0];
    if (!ReadKmoFile(mesh, file) || mesh.frames.Count() == 0 || mesh.frames[0].packedVertices.Count() == 0) {
        return 0;
    }
    slot->valid = 1;
    slot->isModel = 0;
    mesh.BuildRenderData();
    mesh.ComputeFrameBounds();
    return 1;
}

int32_t Rainbows3D::SaveObject(const char* file, int32_t slotNumber) {
    ObjectSlot* slot = Slot(slotNumber);
    if (!slot || slot->subMeshes.empty()) return 0;
    return WriteKmoFile(slot->subMeshes[0], file) ? 1 : 0;
}
