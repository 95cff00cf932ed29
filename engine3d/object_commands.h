// The BASIC-facing 3D object commands: building objects vertex by vertex,
// loading and saving object files and reading an object's triangles. Numbers
// arrive as doubles; slots outside 0..4095 change nothing (loading and saving
// then answer 0, the triangle queries an empty object).
#pragma once

#include "runtime/strval.h"
#include "runtime/valarray.h"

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

// The triangles of frame 0 over all of the slot's sub-meshes.
double GetTriangleCount(double slot);
// Dimensions out to 3 x 9, all 0, then fills row k with corner k of the
// triangle of that number, counted on through the sub-meshes' frame `frame`:
// position x, y, z, u, v (as the render vertex holds them), colour, normal
// x, y, z. A triangle, frame or slot that does not exist leaves it all 0.
void GetObjectTriangle(double slot, double frame, double triangle, ValArray& out);
