// Matrix4: 4x4 float matrices in OpenGL's column-major order (row r, column c
// is entry 4c + r) and the matrices the 3D engine builds: entity rotations,
// look-at, perspective and orthographic projections, inversion. GL-free.
#pragma once

#include <cstdint>

#include "engine3d/vec3.h"

struct Matrix4 {
    float m[16];
};

struct Vec4 {
    float x, y, z, w;
};

Matrix4 IdentityMatrix();
// a x b: b acts on a vertex before a.
Matrix4 MultiplyMatrices(const Matrix4& a, const Matrix4& b);
Vec4 TransformVector(const Matrix4& a, Vec4 v);
Matrix4 TranslationMatrix(float x, float y, float z);
Matrix4 ScaleMatrix(float x, float y, float z);

// The entity rotation by angle degrees about (x, y, z): a pure axis turns
// about that axis (the sine negated for a negative component); any other axis
// is normalised, and one no longer than 0.0001 gives false (no rotation).
bool EntityRotationMatrix(float angle, float x, float y, float z, Matrix4& out);

// The camera matrix looking from eye at target: rows s, u, f (f = eye -
// target) followed by the move by -eye.
Matrix4 LookAtMatrix(Vec3 eye, Vec3 target, Vec3 up);

// tan(x) for half field-of-view angles, as the projection set-up computes it.
float PolynomialTan(float x);

// The matrices glFrustum and glOrtho multiply on. Arguments OpenGL refuses
// (an empty box, or a near or far plane not in front for the frustum) give
// false and leave out alone, as GL leaves its matrix.
bool FrustumMatrix(double left, double right, double bottom, double top, double nearZ, double farZ, Matrix4& out);
bool OrthoMatrix(double left, double right, double bottom, double top, double nearZ, double farZ, Matrix4& out);

// Inverse by cofactors; false and out = identity when the determinant is 0.
bool InvertMatrix(const Matrix4& a, Matrix4& out);
