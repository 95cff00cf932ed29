// Cel shading's ramp texture: the engine's one brightness ramp, the texel
// rows it makes from a sub-mesh's colour table, and replacing the ramp. The
// texture itself is uploaded through the GPU hooks.
#pragma once

#include <cstdint>

#include "runtime/grow_array.h"

class MeshObjectX;
class Rainbows3D;

// Brightness steps 0..255 from the lowest light intensity to the highest.
// Empty at start; the first texture build fills in the default ramp.
extern GrowArray<uint8_t> celRamp;

constexpr int32_t kDefaultCelRampLength = 16;
extern const uint8_t kDefaultCelRamp[kDefaultCelRampLength];

// Colour indices are bytes, so no row past 256 can be read; keeping the row
// count there bounds the texture a huge colour table would ask for.
constexpr int32_t kMaxCelRampRows = 256;

// Texels per row: 64 up to a 16-byte ramp, then 128, 256 or 512 (4 texels a
// ramp byte where that fits).
int32_t CelRampWidth(int32_t rampLength);
// Rows: the power of two that holds every colour-table entry (1 for 0 or 1
// entries), at most kMaxCelRampRows.
int32_t CelRampRows(int32_t colourCount);

// Fills width x rows RGBA texels: row r is colour-table entry r (entry 0 past
// the table, or white when the table is empty) scaled by the ramp across the
// row; run markers give the ramp as grey.
void FillCelRampTexels(const uint8_t* ramp, int32_t rampLength, const uint32_t* colours, int32_t colourCount,
                       int32_t width, int32_t rows, uint8_t* pixels);

// Builds the sub-mesh's ramp texture once (nothing while it has one) and sets
// its texel step; the default ramp is filled in when none was set.
void MakeCelRampTexture(MeshObjectX& mesh);

// Replaces the ramp. A length of 0 or less gives the single byte 255 and
// keeps the textures built; otherwise every sub-mesh's ramp texture is
// released so that its next cel-shaded draw uses the new ramp.
void SetCelRamp(Rainbows3D& engine3d, const uint8_t* bytes, int32_t length);

// Frees the ramp's storage (program end).
void FreeCelRamp();
