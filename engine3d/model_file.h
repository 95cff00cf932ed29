// The model file: an INI text starting ";KMW" whose section "textures" names
// pictures and whose section "objects" names object files with the texture
// numbers each sub-mesh uses.
#pragma once

#include <cstdint>

struct ObjectSlot;

// Model files cannot name more pictures or object files than this; larger
// counts are cut down to it.
constexpr int32_t kMaxModelEntries = 4096;

// Fills an emptied slot from the model file: its textures (through the upload
// hook), one sub-mesh per object file with its render data and bounds. The
// slot is valid afterwards whatever the file holds; always true.
bool ReadKmwModel(const char* file, ObjectSlot& slot, int32_t colourKey);
