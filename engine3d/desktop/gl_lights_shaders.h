// The desktop program's OpenGL side of the 3D lights, fog and shader
// programs.
#pragma once

// Applies lights and fog through OpenGL from now on.
void InstallDesktopLightBackend();
// Takes the shader-object entry points the desktop renderer fetched for the
// current context (those the driver lacks stay null).
void InstallDesktopShaderApi();
