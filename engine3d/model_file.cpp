// Reading a model file into an object slot. Names are taken relative to the
// model file's folder and found through the media-file lookup; pictures and
// object files that cannot be read leave an empty entry, never a failure.
#include "engine3d/model_file.h"

#include <string>

#include "engine3d/gpu_hooks.h"
#include "engine3d/kmo_file.h"
#include "engine3d/object_slot.h"
#include "media/bmp_reader.h"
#include "media/png_reader.h"
#include "media/rgba_image.h"
#include "runtime/archive.h"
#include "runtime/convert.h"
#include "runtime/engine_state.h"
#include "runtime/error_log.h"
#include "runtime/ini_file.h"
#include "runtime/strval.h"

namespace {

int32_t IniInteger(const IniFile& ini, const char* section, const std::string& key) {
    return DoubleToInt(StrValToNumber(IniFileGet(ini, StrVal(section), StrVal(key.c_str()))));
}

// The entry's name prefixed with the model's folder, resolved through the
// media lookup; false when it is found nowhere or the path is too long.
bool ResolveEntry(const IniFile& ini, const char* section, int32_t n, const std::string& folder, char* path) {
    const StrVal name = IniFileGet(ini, StrVal(section), StrVal(std::to_string(n).c_str()));
    const std::string wanted = folder + StrValCStr(name);
    if (wanted.size() >= static_cast<size_t>(kArchivePathSize)) return false;
    return ResolveMediaFile(engine.mediaArchive, wanted.c_str(), path) == 1;
}

// Texture numbers count from 1; 0 and an absent key also mean the first.
// A number naming no texture of the model is stored as -1 (no texture), so
// the drawing never indexes past the slot's texture list.
int32_t StoredTextureNumber(int32_t number, int32_t textureCount) {
    const int32_t stored = number > 0 ? number - 1 : number;
    return stored >= textureCount ? -1 : stored;
}

int32_t ClampedCount(int32_t count, const char* file) {
    if (count <= 0) return 0;
    if (count <= kMaxModelEntries) return count;
    AppendErrorLog("# malloc error");
    AppendErrorLog(file);
    return kMaxModelEntries;
}

}  // namespace

bool ReadKmwModel(const char* file, ObjectSlot& slot, int32_t colourKey) {
    slot.valid = 1;
    slot.isModel = 1;
    IniFile ini;
    StrVal iniName(file);
    IniFileLoad(ini, iniName);

    const std::string name(file);
    const size_t cut = name.find_last_of("/\\");
    const std::string folder = cut == std::string::npos ? std::string() : name.substr(0, cut + 1);

    const int32_t textureCount = ClampedCount(IniInteger(ini, "textures", "count"), file);
    if (textureCount > 0) slot.textureIds.SetCount(textureCount);
    for (int32_t i = 0; i < textureCount; ++i) slot.textureIds[i] = 0;
    char path[kArchivePathSize];
    for (int32_t n = 1; n <= textureCount; ++n) {
        if (!ResolveEntry(ini, "textures", n, folder, path)) continue;
        RgbaImage image;
        if (!ReadBmpImage(image, path, colourKey) && !ReadPngImage(image, path, colourKey)) continue;
        if (meshGpuHooks.uploadModelTexture) slot.textureIds[n - 1] = meshGpuHooks.uploadModelTexture(image);
        ReleaseRgbaImage(image);
    }

    const int32_t objectCount = ClampedCount(IniInteger(ini, "objects", "count"), file);
    slot.subMeshes.resize(static_cast<size_t>(objectCount));
    for (int32_t n = 1; n <= objectCount; ++n) {
        MeshObjectX& mesh = slot.subMeshes[static_cast<size_t>(n - 1)];
        if (ResolveEntry(ini, "objects", n, folder, path)) ReadKmoFile(mesh, path);
        mesh.textureA = StoredTextureNumber(IniInteger(ini, "objects", std::to_string(n) + "ta"), textureCount);
        mesh.textureB = StoredTextureNumber(IniInteger(ini, "objects", std::to_string(n) + "tb"), textureCount);
        mesh.BuildRenderData();
        mesh.ComputeFrameBounds();
    }
    return true;
}
