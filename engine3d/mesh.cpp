// Mesh records: colour helpers, clearing, and the sub-mesh's ownership of its
// GPU names (moved, never copied, handed to the release hook once).
#include "engine3d/mesh.h"

#include <utility>

#include "engine3d/gpu_hooks.h"

// A hook left null means GPU names are only zeroed, not handed anywhere.
MeshGpuHooks meshGpuHooks;

uint32_t MarkerForPrimitive(int32_t type) {
    // Type 1 and any unknown type fall through to a strip.
    if (type == 0) return kListMarker;
    if (type == 2) return kFanMarker;
    return kStripMarker;
}

void ColourToRgb(uint32_t colour, float* red, float* green, float* blue) {
    // The low byte is red, the second green and the third blue; the top byte is ignored. For
    // example, 0x00FF00 gives red 0, green 1, blue 0.
    if (colour >= kFirstNonColour) {
        *red = *green = *blue = 1.0f;
        return;
    }
    *red = static_cast<float>(colour & 0xFF) / 255.0f;
    *green = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    *blue = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
}

void MeshObject::Clear(bool release) {
    if (release) {
        uCoords.Clear();
        vCoords.Clear();
        colours.Clear();
        workVertices.Clear();
        frames.Clear();
    } else {
        // Without release each frame's inner arrays are emptied as well as the frame array itself.
        EmptyKeepingStorage(uCoords);
        EmptyKeepingStorage(vCoords);
        EmptyKeepingStorage(colours);
        EmptyKeepingStorage(workVertices);
        for (int32_t f = 0; f < frames.Count(); ++f) {
            EmptyKeepingStorage(frames[f].packedVertices);
            EmptyKeepingStorage(frames[f].buildVertices);
            EmptyKeepingStorage(frames[f].renderVertices);
        }
        EmptyKeepingStorage(frames);
    }
    // Any later normal computation must run again.
    normalsValid = 0;
}

// The rvalue reference is an lvalue here, and MeshObject declares only copy operations, so the
// base arrays are copied; TakeFrom then moves the GPU names.
MeshObjectX::MeshObjectX(MeshObjectX&& other) noexcept : MeshObject(other) { TakeFrom(other); }

MeshObjectX& MeshObjectX::operator=(MeshObjectX&& other) noexcept {
    if (this != &other) {
        // This object's own names go to the release hook first so they are not lost. The
        // self-check stops an object from freeing what it is about to take.
        FreeMeshGpuData(true);
        MeshObject::operator=(other);
        TakeFrom(other);
    }
    return *this;
}

MeshObjectX::~MeshObjectX() { FreeMeshGpuData(true); }

void MeshObjectX::TakeFrom(MeshObjectX& other) {
    hasVertexColours = other.hasVertexColours;
    // Zeroing the source's names keeps its destructor from handing the same buffers to the release
    // hook.
    staticBuffer = std::exchange(other.staticBuffer, 0u);
    streamBuffer = std::exchange(other.streamBuffer, 0u);
    celTexture = std::exchange(other.celTexture, 0u);
    celTexelStep = other.celTexelStep;
    edgeNeighbours = other.edgeNeighbours;
    lightFacing = other.lightFacing;
    textureA = other.textureA;
    textureB = other.textureB;
    // The recorded places move with the frames; the source must not hand
    // them back when it is destroyed.
    frameBufferSlots = other.frameBufferSlots;
    other.frameBufferSlots.Clear();
}

void MeshObjectX::FreeMeshGpuData(bool release) {
    Clear(release);
    if (release) {
        edgeNeighbours.Clear();
        lightFacing.Clear();
    } else {
        EmptyKeepingStorage(edgeNeighbours);
        EmptyKeepingStorage(lightFacing);
    }
    // The hook runs only when at least one name is non-zero. The names are zeroed afterwards in
    // every case, so a second call releases nothing.
    if ((staticBuffer != 0 || streamBuffer != 0 || celTexture != 0) && meshGpuHooks.releaseMeshObjects) {
        meshGpuHooks.releaseMeshObjects(staticBuffer, streamBuffer, celTexture);
    }
    staticBuffer = 0;
    streamBuffer = 0;
    celTexture = 0;
    // Without release the places stay for the next expansion to record into.
    if (release && frameBufferSlots.Count() > 0 && meshGpuHooks.releaseFrameSlots)
        meshGpuHooks.releaseFrameSlots(frameBufferSlots.Count(), frameBufferSlots.Data());
    if (release) frameBufferSlots.Clear();
}
