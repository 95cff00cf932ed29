// The BASIC-facing commands for lights, fog and shader programs. Numbers
// arrive as doubles and are converted here; the work is done by the
// Rainbows3D object.
#pragma once

#include "runtime/strval.h"

void SetLight(double light, double colour, double x, double y, double z, double dirX, double dirY, double dirZ,
              double angle);
void SetCameraLight(double light, double colour);
// A colour of -1 switches fog off.
void SetFog(double colour, double exponential, double a, double b);

void UseShader(double slot);
// 1 when no compilation or link failed.
double LoadShader(double slot, const StrVal& vertexFile, const StrVal& fragmentFile);
void SetShaderUniform(const StrVal& name, double value);
// The sampler uniforms "TextureID1" = 0 and "TextureID2" = 1 on the program
// in use, without messages; nothing without one.
void SetSamplerUniforms();
