// The handheld program's drawing side of the 3D engine: the view and draw
// backends over the GL-like front end, and the mesh hooks that record every
// animation frame of a sub-mesh into a front-end vertex buffer.
#pragma once

#include <cstdint>

class OpenGLRainbows;

// Installs both backends and the mesh hooks over the renderer (not owned);
// null removes them again. The front end must have been reset (the display
// start-up) before: recorded vertex buffers count from its reset.
void InstallHandheld3D(OpenGLRainbows* renderer);

// The two halves (handheld_view_3d.cpp, handheld_draw_3d.cpp).
void InstallHandheldViewBackend(OpenGLRainbows* renderer);
void InstallHandheldDrawBackend(OpenGLRainbows* renderer);

// The handheld BindSprite of the 3D engine: the sprite's picture becomes the
// front end's texture; a negative number, or one past the sprite table, binds
// none.
void BindSpriteTexture(OpenGLRainbows& renderer, int32_t sprite);
