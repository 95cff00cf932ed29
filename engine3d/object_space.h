// ObjectSpace: maps world points and vectors into an entity's own space with
// the rigid inverse of its world matrix (transposed rotation, moved back by
// the translation). Exact only for matrices without scale or shear.
#pragma once

#include "engine3d/matrix4.h"
#include "engine3d/vec3.h"

struct ObjectSpace {
    explicit ObjectSpace(const Matrix4& world) : w(world) {}

    // R^T (p - t)
    Vec3 Point(Vec3 p) const { return Vector(p - Vec3{w.m[12], w.m[13], w.m[14]}); }
    // R^T v: column k of R dotted with v
    Vec3 Vector(Vec3 v) const {
        return {Dot({w.m[0], w.m[1], w.m[2]}, v), Dot({w.m[4], w.m[5], w.m[6]}, v), Dot({w.m[8], w.m[9], w.m[10]}, v)};
    }

    Matrix4 w;
};
