// The desktop program's OpenGL side of the drawing effects: the cel ramp
// texture upload, the stencil shadow pass and the shadow volume drawing.
#pragma once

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

// The shadow-volume effect of one sub-mesh at the current entity: the light
// (a world position) in the sub-mesh's space, its facing for the first frame,
// and the capped volume drawn inside the entity's model-view matrix.
void DrawEntityShadowVolume(Rainbows3D& engine3d, MeshObjectX& mesh, int32_t firstFrame, const float worldLight[3]);
