// The desktop program's OpenGL drawing of 3D objects and debug shapes, and
// the GPU hooks through which the mesh records upload model textures and
// release their buffers and textures.
#pragma once

class OpenGLRainbows;
class MeshObjectX;
struct MeshDrawCall;
struct Matrix4;
struct Vec3;

#include <cstdint>

// Installs the draw backend and the GPU hooks over the renderer (not owned);
// null removes both again (nothing is drawn or released through GL then).
void InstallDesktopDrawBackend(OpenGLRainbows* renderer);

// The OpenGL halves of the backend (gl_object_drawing.cpp, gl_debug_drawing.cpp).
void GlDrawMesh(OpenGLRainbows& renderer, const MeshDrawCall& call);
// The per-vertex effect values go to the GPU only with the multitexture
// coordinate entry point.
bool GlTakesEffectVertexValues();
void GlDrawCelOutline(OpenGLRainbows& renderer, const MeshDrawCall& call);
void GlDrawAxes(OpenGLRainbows& renderer, const Matrix4& camera, Vec3 at, bool lightsOn);
void GlDrawPoint(OpenGLRainbows& renderer, Vec3 point, uint32_t colour, float size, bool lightsOn);
void GlDrawLine(OpenGLRainbows& renderer, Vec3 from, Vec3 to, uint32_t colour, float width, bool lightsOn);
void GlDrawSphereOutline(OpenGLRainbows& renderer, const Vec3* corners, int32_t triangleCount, uint32_t colour,
                         int16_t width, bool lightsOn);
void GlDrawBoxOutline(OpenGLRainbows& renderer, const Vec3* ends, uint32_t colour, int16_t width, bool lightsOn);
