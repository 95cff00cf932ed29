// Projection matrix builders of the GL-like front end: row-major 4x4 16.16
// matrices applied to column vectors, as glOrtho, glFrustum and gluPerspective.
#pragma once

#include "swr/fixed.h"

namespace swr {

void BuildIdentityMatrix(i32 m[16]);
void BuildOrthoMatrix(i32 m[16], i32 left, i32 right, i32 bottom, i32 top, i32 nearZ, i32 farZ);
void BuildFrustumMatrix(i32 m[16], i32 left, i32 right, i32 bottom, i32 top, i32 nearZ, i32 farZ);
// fovy in 16.16 degrees; aspect, near and far in 16.16.
void BuildPerspectiveMatrix(i32 m[16], i32 fovy, i32 aspect, i32 nearZ, i32 farZ);

}  // namespace swr
