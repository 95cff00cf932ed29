// The cel ramp, its texel rows and its replacement; GL-free, the texture goes
// through meshGpuHooks.
#include "engine3d/cel_shading.h"

#include <vector>

#include "engine3d/gpu_hooks.h"
#include "engine3d/mesh.h"
#include "engine3d/rainbows3d.h"

// There is one ramp for every sub-mesh's texture. SetCelRamp replaces it and FreeCelRamp empties
// it; while it is empty, the next MakeCelRampTexture fills in the default.
GrowArray<uint8_t> celRamp(128, 512);

const uint8_t kDefaultCelRamp[kDefaultCelRampLength] = {100, 160, 160, 160, 160, 160, 160, 207,
                                                         255, 255, 255, 255, 255, 255, 255, 255};

int32_t CelRampWidth(int32_t rampLength) {
    // The product is computed in 64 bits, so four times a huge length cannot overflow int32.
    const int64_t wanted = 4 * static_cast<int64_t>(rampLength);
    if (wanted <= 64) return 64;
    // Example: length 16 gives 64, so 64 texels; length 20 gives 80, so 128; length 200 gives 800,
    // so the cap of 512 applies and there are fewer than 4 texels per byte.
    for (int32_t width : {128, 256, 512})
        if (width >= wanted) return width;
    return 512;
}

int32_t CelRampRows(int32_t colourCount) {
    int32_t rows = 1;
    while (rows < colourCount && rows < kMaxCelRampRows) rows *= 2;
    return rows;
}

void FillCelRampTexels(const uint8_t* ramp, int32_t rampLength, const uint32_t* colours, int32_t colourCount,
                       int32_t width, int32_t rows, uint8_t* pixels) {
    for (int32_t row = 0; row < rows; ++row) {
        // Rows past the table repeat entry 0; an empty table reads as white.
        uint32_t colour = 0xFFFFFF;
        if (colourCount > 0) colour = colours[row < colourCount ? row : 0];
        const bool grey = colour >= kFirstNonColour;
        // Red is the low byte and blue is bits 16 to 23.
        const uint32_t red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
        for (int32_t x = 0; x < width; ++x) {
            // This maps texel x back to a ramp byte. With width 64 and length 16, texels 0 to 3
            // read byte 0 and texels 4 to 7 read byte 1.
            const uint32_t m = ramp[static_cast<int64_t>(x) * rampLength / width];
            uint8_t* texel = pixels + (static_cast<size_t>(row) * width + x) * 4;
            // Each channel is scaled by m/255 in integers: red 200 with m 160 gives 32000/255,
            // which is 125.
            texel[0] = static_cast<uint8_t>(grey ? m : red * m / 255);
            texel[1] = static_cast<uint8_t>(grey ? m : green * m / 255);
            texel[2] = static_cast<uint8_t>(grey ? m : blue * m / 255);
            texel[3] = 255;
        }
    }
}

void MakeCelRampTexture(MeshObjectX& mesh) {
    // A nonzero handle means the texture is already built. This is why SetCelRamp has to zero it
    // to force a rebuild.
    if (mesh.celTexture != 0) return;
    const int32_t rows = CelRampRows(mesh.colours.Count());
    mesh.celTexelStep = 1.0f / static_cast<float>(rows);
    if (celRamp.Count() == 0) {
        celRamp.SetCount(kDefaultCelRampLength);
        for (int32_t i = 0; i < kDefaultCelRampLength; ++i) celRamp[i] = kDefaultCelRamp[i];
    }
    // With no upload hook, the default ramp and the texel step are still set, but celTexture stays
    // 0. Every later call therefore runs again.
    if (!meshGpuHooks.uploadCelTexture) return;
    const int32_t width = CelRampWidth(celRamp.Count());
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * rows * 4);
    FillCelRampTexels(celRamp.Data(), celRamp.Count(), mesh.colours.Data(), mesh.colours.Count(), width, rows,
                      pixels.data());
    mesh.celTexture = meshGpuHooks.uploadCelTexture(width, rows, pixels.data());
}

void SetCelRamp(Rainbows3D& engine3d, const uint8_t* bytes, int32_t length) {
    if (length <= 0) {
        celRamp.SetCount(1);
        celRamp[0] = 255;
        return;
    }
    celRamp.SetCount(length);
    for (int32_t i = 0; i < length; ++i) celRamp[i] = bytes[i];
    for (ObjectSlot& slot : engine3d.objectSlots) {
        for (MeshObjectX& mesh : slot.subMeshes) {
            if (mesh.celTexture == 0) continue;
            // The cel texture goes in as the third handle, with the other two as 0. Zeroing it
            // afterwards makes the next MakeCelRampTexture rebuild from the new ramp.
            if (meshGpuHooks.releaseMeshObjects) meshGpuHooks.releaseMeshObjects(0, 0, mesh.celTexture);
            mesh.celTexture = 0;
        }
    }
}

void FreeCelRamp() { celRamp.Clear(); }
