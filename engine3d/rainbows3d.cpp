// The 3D engine object as far as start-up and the frame step use it.
#include "engine3d/rainbows3d.h"

#include "engine3d/gpu_hooks.h"
#include "engine3d/view_backend.h"
#include "runtime/convert.h"

int32_t textureMipmap = 0;
int32_t selectedTexture = -1;
int32_t selectedTexture2 = -1;

// Every slot exists from construction, so Slot only needs the range check to hand out a pointer.
Rainbows3D::Rainbows3D(OpenGLRainbows* owner) : renderer(owner), objectSlots(kObjectSlotCount) {}

ObjectSlot* Rainbows3D::Slot(int32_t slot) {
    if (slot < 0 || slot >= kObjectSlotCount) return nullptr;
    return &objectSlots[static_cast<size_t>(slot)];
}

void Rainbows3D::SetShadowPass(bool on) {
    // A repeated call with the same state returns here, so neither hook runs twice in a row.
    if (on == shadowPass) return;
    shadowPass = on;
    if (on) {
        if (shadowPassHooks.begin) shadowPassHooks.begin();
    } else if (shadowPassHooks.end) {
        shadowPassHooks.end();
        // Once the end hook has run, the stored cull mode is sent to the view backend again, so
        // the backend uses the mode last stored by SetCullMode.
        SetCullMode(cullMode);
    }
}


void Rainbows3D::SetCullMode(int32_t mode) {
    cullMode = static_cast<int8_t>(mode);
    GetViewBackend().ApplyCullMode(cullMode);
}

void Rainbows3D::ClearDepthBuffer() { GetViewBackend().ClearDepthBuffer(); }

void SetTextureMipmap(double flag) { textureMipmap = DoubleToInt(flag); }
