// The drawing effects of the special light, GL-free part: kinds, the
// preparation of a sub-mesh, the light in the object's own space, the
// per-vertex dot3 and cel values and the cel outline's width.
#pragma once

#include <cstdint>

#include "engine3d/matrix4.h"
#include "engine3d/vec3.h"

class MeshObjectX;
struct MeshFrame;
struct MeshVertex;

enum DrawEffectKind : uint8_t {
    kEffectDot3 = 1,
    kEffectCel = 2,
    kEffectShadowVolume = 3,
};

// Cel s coordinates stay inside the ramp, away from its clamped edges.
constexpr float kCelLowest = 0.05f;
constexpr float kCelHighest = 0.95f;

// Normals (and for dot3 tangents; smoothed by position when smoothingMode is
// 2), then the cel ramp texture or the shadow adjacency, each made once.
void PrepareDrawEffect(MeshObjectX& mesh, uint8_t kind, int32_t smoothingMode);

// A world point in the object's space under the rigid inverse of world (a
// scale in the matrix is not undone).
Vec3 ObjectSpaceLight(const Matrix4& world, const float worldPoint[3]);

// Dot3: the light direction in the tangent frame of T and B (taken from the
// second frame's vertex) and the work vertex's normal, biased into 0..1 as a
// colour, written to the work vertex's lightVector.
void Dot3VertexValue(MeshVertex& work, const MeshVertex& second, Vec3 light);

// Cel: s = the light's incidence on the normalised normal, clamped to
// 0.05..0.95, and t = the middle of the vertex's colour row; stored in the
// first two floats of the work vertex's binormal.
void CelVertexValue(MeshVertex& work, Vec3 light, float celTexelStep);

// Width by which the outline pushes vertices out along their normals: grows
// with the camera's distance from the first frame's centre and the view cone,
// shrinks by the square of a scaled world matrix's mean axis length. False
// (no outline) when it exceeds half the frame's radius; at least 1e-7.
bool CelOutlineWidth(const Matrix4& world, const float cameraEye[3], const MeshFrame& first, float viewConeTan,
                     float& width);

// The per-vertex values of the effect kind for work vertex i of a draw (the
// dot3 light vector or the cel coordinates); other kinds write nothing.
void EffectVertexValues(uint8_t kind, MeshVertex& work, const MeshVertex& second, Vec3 light, float celTexelStep);

// EffectVertexValues for every work vertex, with the second frame's vertex
// of the same number.
void FillEffectVertexValues(MeshObjectX& mesh, int32_t secondFrame, uint8_t kind, Vec3 light);

// Moves the first count work vertices out by width along their normals (the
// cel outline's shell).
void PushOutAlongNormals(MeshObjectX& mesh, int32_t count, float width);
