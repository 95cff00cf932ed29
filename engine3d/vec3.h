// Vec3: the single-precision point and vector of the 3D engine's collision and
// picking geometry, with the few vector operations it needs. Products are
// summed in double and the sum stored as float.
#pragma once

#include <cmath>

struct Vec3 {
    float x, y, z;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }

inline float Dot(Vec3 a, Vec3 b) {
    return static_cast<float>(static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y +
                              static_cast<double>(a.z) * b.z);
}

inline Vec3 Cross(Vec3 a, Vec3 b) {
    return {static_cast<float>(static_cast<double>(a.y) * b.z - static_cast<double>(a.z) * b.y),
            static_cast<float>(static_cast<double>(a.z) * b.x - static_cast<double>(a.x) * b.z),
            static_cast<float>(static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x)};
}

inline float LengthSquared(Vec3 a) { return Dot(a, a); }
inline float Length(Vec3 a) { return std::sqrt(LengthSquared(a)); }

// Divides by the length only when the squared length exceeds 1e-7, so a
// zero-length vector comes back unchanged instead of becoming NaN.
inline Vec3 Normalised(Vec3 a) {
    float squared = LengthSquared(a);
    if (!(squared > 1e-7f)) return a;
    float length = std::sqrt(squared);
    return {a.x / length, a.y / length, a.z / length};
}
