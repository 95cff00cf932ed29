// The records every 3D object is stored in: packed and full vertices, animation
// frames, MeshObject (one mesh with its frames) and MeshObjectX (a sub-mesh of
// an object slot, with the drawing's buffer names). Expansion, bounds, packing
// and normals live in render_data.cpp and mesh_packing.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/grow_array.h"

// Colour values of 0xFFFFFFFC and up are never colours; three of them open a
// run of triangles inside a frame's vertex run.
constexpr uint32_t kListMarker = 0xFFFFFFFFu;
constexpr uint32_t kStripMarker = 0xFFFFFFFEu;
constexpr uint32_t kFanMarker = 0xFFFFFFFDu;
constexpr uint32_t kFirstNonColour = 0xFFFFFFFCu;

inline bool IsRunMarker(uint32_t colour) { return colour >= kFanMarker; }

// Primitive type 0 is a list, 2 a fan, anything else a strip.
uint32_t MarkerForPrimitive(int32_t type);

// Red, green and blue 0..1 of a colour; non-colours read as white.
void ColourToRgb(uint32_t colour, float* red, float* green, float* blue);

struct PackedMeshVertex {
    uint8_t x = 0, y = 0, z = 0;
    uint8_t normalIndex = 0;
    uint8_t tangentIndex = 0;
    uint8_t binormalIndex = 0;
    uint8_t colourIndex = 0;
};

// The interleaved render vertex handed to the drawing as one 88-byte record;
// also the build vertex before packing and the drawing's work vertex.
struct MeshVertex {
    float position[3] = {0, 0, 0};
    float normal[3] = {0, 0, 0};
    float u = 0;
    float v = 0;
    float lightVector[3] = {0, 0, 0};
    float tangent[3] = {0, 0, 0};
    float binormal[3] = {0, 0, 0};
    uint32_t colour = 0;
    uint8_t colourIndex = 0;
    uint8_t padding[3] = {0, 0, 0};
    float red = 0;
    float green = 0;
    float blue = 0;
};
static_assert(sizeof(MeshVertex) == 88, "the drawing's vertex arrays use an 88-byte stride");
static_assert(offsetof(MeshVertex, u) == 24 && offsetof(MeshVertex, lightVector) == 32, "layout");
static_assert(offsetof(MeshVertex, tangent) == 44 && offsetof(MeshVertex, binormal) == 56, "layout");
static_assert(offsetof(MeshVertex, colour) == 68 && offsetof(MeshVertex, colourIndex) == 72, "layout");
static_assert(offsetof(MeshVertex, red) == 76 && offsetof(MeshVertex, blue) == 84, "layout");

struct MeshFrame {
    GrowArray<PackedMeshVertex> packedVertices;
    GrowArray<MeshVertex> buildVertices;
    GrowArray<MeshVertex> renderVertices;
    float offset[3] = {0, 0, 0};
    float scale[3] = {1, 1, 1};
    float radius = 0;
    float centre[3] = {0, 0, 0};
};

// Sets the count of an array to 0 and keeps its storage (an array that never
// had storage stays without).
template <typename Record>
void EmptyKeepingStorage(GrowArray<Record>& array) {
    if (array.Capacity() > 0) array.SetCount(0);
}

class MeshObject {
public:
    MeshObject() = default;
    MeshObject(const MeshObject&) = default;
    MeshObject& operator=(const MeshObject&) = default;
    virtual ~MeshObject() = default;

    // Turns the packed frames into render lists; nothing on a plain mesh.
    virtual void BuildRenderData() {}

    // Empties every array and sets normalsValid to 0. With release all storage
    // goes; without it the storage is kept for a rebuild.
    void Clear(bool release);

    // Quantises every frame's build vertices into packed vertices, the colour
    // table and the shared texture coordinates (mesh_packing.cpp).
    void PackBuildVertices();
    // Derives normals (and on request tangents and binormals) from the
    // triangles, then re-runs BuildRenderData (mesh_packing.cpp).
    void ComputeVertexNormals(bool normals, bool smoothByPosition, bool tangents);

    GrowArray<MeshFrame> frames;
    GrowArray<MeshVertex> workVertices;
    GrowArray<float> uCoords;
    GrowArray<float> vCoords;
    GrowArray<uint32_t> colours;
    int32_t normalsValid = 0;
};

// The edge of a triangle from its vertex e to vertex (e + 1) mod 3: the other
// triangle that shares it (-1 for none) and whether it lies on the silhouette
// for the light of the last facing computation.
struct EdgeNeighbour {
    int32_t neighbour = -1;
    uint8_t silhouette = 0;
    uint8_t padding[3] = {0, 0, 0};
};

// A sub-mesh of an object slot. It owns the GPU names it records, so it can be
// moved but not copied: a copy would let two sub-meshes delete one buffer.
class MeshObjectX : public MeshObject {
public:
    MeshObjectX() = default;
    MeshObjectX(const MeshObjectX&) = delete;
    MeshObjectX& operator=(const MeshObjectX&) = delete;
    MeshObjectX(MeshObjectX&& other) noexcept;
    MeshObjectX& operator=(MeshObjectX&& other) noexcept;
    ~MeshObjectX() override;

    // Expansion of every frame into a triangle list (render_data.cpp).
    void BuildRenderData() override;
    // Centre and radius of every frame (render_data.cpp).
    void ComputeFrameBounds();

    // Clears the mesh (keeping storage unless release), empties the shadow
    // arrays and hands the buffer and ramp names to the GPU release hook.
    void FreeMeshGpuData(bool release);

    int32_t hasVertexColours = 0;
    uint32_t staticBuffer = 0;
    uint32_t streamBuffer = 0;
    uint32_t celTexture = 0;
    float celTexelStep = 0;
    GrowArray<EdgeNeighbour> edgeNeighbours;
    GrowArray<uint8_t> lightFacing;
    int32_t textureA = 0;
    int32_t textureB = 0;
    // Where the drawing keeps frames recorded (the handheld): the recorded
    // place of each frame, filled by the recording hook after expansion.
    GrowArray<int32_t> frameBufferSlots;

private:
    void TakeFrom(MeshObjectX& other);
};
