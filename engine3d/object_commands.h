// The BASIC-facing 3D object commands: building objects vertex by vertex and
// loading and saving object files. Numbers arrive as doubles; slots outside
// 0..4095 change nothing (loading and saving then answer 0).
#pragma once

#include "runtime/strval.h"

// Starts building the slot; its first run is a strip.
void NewObject(double slot);
// Starts a new strip in the object being built.
void NewObjectStrip();
void AddObjectVertex(double x, double y, double z, double u, double v, double colour);
void FinishObject();
// Resolves file in place through the media lookup (the caller's text then
// holds the path found) and loads it into the slot: 1 when the slot holds an
// object afterwards. A name found nowhere answers 0 and leaves the slot alone.
double LoadObject(StrVal& file, double slot);
// Writes the slot's first sub-mesh as a binary object file: 1 when written.
double SaveObject(StrVal& file, double slot);
// How objects built by code get normals: the remainder of the mode by 3,
// keeping the sign of the mode.
void SetSmoothingMode(double mode);
