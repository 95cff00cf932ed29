// The desktop program's view backend: the 3D engine's viewport, matrices and
// scene state go to OpenGL, and its 2D view and texture binding to the
// desktop renderer.
#pragma once

class OpenGLRainbows;

// Installs the OpenGL backend over the given renderer (not owned).
void InstallDesktopViewBackend(OpenGLRainbows* renderer);
