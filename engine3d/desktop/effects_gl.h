// The desktop program's OpenGL side of the drawing effects: the cel ramp
// texture upload, the stencil shadow pass and the shadow volume drawing.
#pragma once

#include <cstdint>

#include "engine3d/matrix4.h"
#include "engine3d/vec3.h"

class OpenGLRainbows;
class MeshObjectX;
class Rainbows3D;
struct MeshVertex;

// Installs the cel texture upload and the shadow pass hooks over the given
// renderer (not owned); null removes them.
void InstallDesktopEffects(OpenGLRainbows* renderer);

// Draws the sub-mesh's shadow volume into the stencil buffer: the front faces
// of the volume add 1, its back faces take 1 away, where they pass the depth
// test. Uses the facing of the last ComputeLightFacing; restores nothing (the
// end of the shadow pass does).
void DrawShadowVolume(const MeshObjectX& mesh, const MeshVertex* vertices, Vec3 light, bool caps);

// The shadow-volume effect of one sub-mesh: the facing of the given frame
// for the light (in the sub-mesh's space) and the capped volume drawn inside
// the world matrix. Frames shaped unlike frame 0 draw nothing.
void DrawMeshShadowVolume(MeshObjectX& mesh, int32_t firstFrame, const Matrix4& world, Vec3 light);
