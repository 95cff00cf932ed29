// Matrix construction and arithmetic for the entity stack, the camera and the
// projection. Products are summed in double and stored as float.
#include "engine3d/matrix4.h"

#include <cmath>

namespace {

// Pi divided by 180, in float.
constexpr float kDegreesToRadians = 0.017453292f;

// A vector of unit length, or unchanged when its length is exactly 0.
Vec3 NormalisedUnlessZero(Vec3 v) {
    // Only an exact zero length is left alone; a tiny non-zero vector is still divided and may
    // grow large.
    float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length == 0.0f) return v;
    return {v.x / length, v.y / length, v.z / length};
}

}  // namespace

Matrix4 IdentityMatrix() {
    Matrix4 out{};
    out.m[0] = out.m[5] = out.m[10] = out.m[15] = 1.0f;
    return out;
}

// With column-major storage, out(r, c) is the sum over k of a(r, k) times b(k, c). The sum is kept
// in double and rounded to float once per entry.
Matrix4 MultiplyMatrices(const Matrix4& a, const Matrix4& b) {
    Matrix4 out{};
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += static_cast<double>(a.m[4 * k + r]) * b.m[4 * c + k];
            out.m[4 * c + r] = static_cast<float>(sum);
        }
    }
    return out;
}

// Treats v as a column vector and returns a times v. With w = 1 the translation in entries 12 to
// 14 is added; with w = 0 it is not.
Vec4 TransformVector(const Matrix4& a, Vec4 v) {
    float in[4] = {v.x, v.y, v.z, v.w};
    float out[4] = {};
    for (int r = 0; r < 4; ++r) {
        double sum = 0.0;
        for (int k = 0; k < 4; ++k) sum += static_cast<double>(a.m[4 * k + r]) * in[k];
        out[r] = static_cast<float>(sum);
    }
    return {out[0], out[1], out[2], out[3]};
}

Matrix4 TranslationMatrix(float x, float y, float z) {
    Matrix4 out = IdentityMatrix();
    // Entries 12 to 14 are the fourth column in column-major order.
    out.m[12] = x;
    out.m[13] = y;
    out.m[14] = z;
    return out;
}

Matrix4 ScaleMatrix(float x, float y, float z) {
    Matrix4 out = IdentityMatrix();
    out.m[0] = x;
    out.m[5] = y;
    out.m[10] = z;
    return out;
}

// Only the sign of a pure axis component matters. For x = -2 the turn is by -angle about +x, the
// same as angle about -x.
bool EntityRotationMatrix(float angle, float x, float y, float z, Matrix4& out) {
    const float radians = angle * kDegreesToRadians;
    float s = static_cast<float>(std::sin(static_cast<double>(radians)));
    const float c = static_cast<float>(std::cos(static_cast<double>(radians)));
    out = IdentityMatrix();
    float* m = out.m;
    if (x != 0 && y == 0 && z == 0) {
        if (x < 0) s = -s;
        // Columns 1 and 2 become (0, c, s) and (0, -s, c). At 90 degrees c is about 0 and s is 1,
        // so the y axis maps onto z.
        m[5] = c, m[6] = s, m[9] = -s, m[10] = c;
        return true;
    }
    if (x == 0 && y != 0 && z == 0) {
        if (y < 0) s = -s;
        // Columns 0 and 2 become (c, 0, -s) and (s, 0, c).
        m[0] = c, m[2] = -s, m[8] = s, m[10] = c;
        return true;
    }
    if (x == 0 && y == 0 && z != 0) {
        if (z < 0) s = -s;
        // Columns 0 and 1 become (c, s, 0) and (-s, c, 0).
        m[0] = c, m[1] = s, m[4] = -s, m[5] = c;
        return true;
    }
    const float length = std::sqrt(x * x + y * y + z * z);
    // out already holds the identity from above, so a false result still leaves a usable matrix.
    if (length <= 0.0001f) return false;
    x /= length, y /= length, z /= length;
    const float t = 1.0f - c;
    // Axis-angle rotation with t = 1 - cos, written one column per line. For example, axis (1, 1,
    // 0) is first scaled to about (0.707, 0.707, 0).
    m[0] = x * x * t + c, m[1] = x * y * t + z * s, m[2] = x * z * t - y * s;
    m[4] = x * y * t - z * s, m[5] = y * y * t + c, m[6] = y * z * t + x * s;
    m[8] = x * z * t + y * s, m[9] = y * z * t - x * s, m[10] = z * z * t + c;
    return true;
}

Matrix4 LookAtMatrix(Vec3 eye, Vec3 target, Vec3 up) {
    // The camera looks down -f. With s = up x f and u = f x s, an up parallel to the view
    // direction gives zero s and u rows.
    const Vec3 f = NormalisedUnlessZero(eye - target);
    const Vec3 sRaw = {up.y * f.z - up.z * f.y, up.z * f.x - up.x * f.z, up.x * f.y - up.y * f.x};
    const Vec3 u = NormalisedUnlessZero({f.y * sRaw.z - f.z * sRaw.y, f.z * sRaw.x - f.x * sRaw.z,
                                         f.x * sRaw.y - f.y * sRaw.x});
    const Vec3 s = NormalisedUnlessZero(sRaw);
    Matrix4 rows = IdentityMatrix();
    // s, u and f become rows 0, 1 and 2 of the rotation, so their components go to column-major
    // entries 4c + row.
    rows.m[0] = s.x, rows.m[4] = s.y, rows.m[8] = s.z;
    rows.m[1] = u.x, rows.m[5] = u.y, rows.m[9] = u.z;
    rows.m[2] = f.x, rows.m[6] = f.y, rows.m[10] = f.z;
    // The translation acts first, so eye maps to the origin before the rotation.
    return MultiplyMatrices(rows, TranslationMatrix(-eye.x, -eye.y, -eye.z));
}

float PolynomialTan(float x) {
    const float x2 = x * x;
    // Odd polynomial in x evaluated by Horner's rule; x = 0 gives 0, and its accuracy is meant
    // only for the small angles it is used for.
    return x * (1.0f + x2 * (0.3333314f +
                             x2 * (0.1333924f +
                                   x2 * (0.05337406f + x2 * (0.02456509f + x2 * (0.002900525f + x2 * 0.009516809f))))));
}

bool FrustumMatrix(double l, double r, double b, double t, double n, double f, Matrix4& out) {
    // The early return leaves out unchanged.
    if (n <= 0 || f <= 0 || l == r || b == t || n == f) return false;
    out = Matrix4{};
    out.m[0] = static_cast<float>(2 * n / (r - l));
    out.m[5] = static_cast<float>(2 * n / (t - b));
    out.m[8] = static_cast<float>((r + l) / (r - l));
    out.m[9] = static_cast<float>((t + b) / (t - b));
    // Worked case, n = 1 and f = 3: m[10] = -2 and m[14] = -3. A point at z = -1 gives z' = -1 and
    // w = 1 (depth -1). One at z = -3 gives z' = 3 and w = 3 (depth 1).
    out.m[10] = static_cast<float>(-(f + n) / (f - n));
    // This places -z in w for the perspective divide.
    out.m[11] = -1.0f;
    out.m[14] = static_cast<float>(-2 * f * n / (f - n));
    return true;
}

bool OrthoMatrix(double l, double r, double b, double t, double n, double f, Matrix4& out) {
    if (l == r || b == t || n == f) return false;
    out = IdentityMatrix();
    // For l = -1 and r = 1: m[0] = 1 and m[12] = 0, so x passes through unchanged.
    out.m[0] = static_cast<float>(2 / (r - l));
    out.m[5] = static_cast<float>(2 / (t - b));
    out.m[10] = static_cast<float>(-2 / (f - n));
    out.m[12] = static_cast<float>(-(r + l) / (r - l));
    out.m[13] = static_cast<float>(-(t + b) / (t - b));
    out.m[14] = static_cast<float>(-(f + n) / (f - n));
    return true;
}

bool InvertMatrix(const Matrix4& a, Matrix4& out) {
    // The cofactors are computed in double to limit cancellation before the single float rounding.
    double m[16];
    for (int i = 0; i < 16; ++i) m[i] = a.m[i];
    double inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // inv holds the adjugate, so this is the Laplace expansion along column 0 (entries 0 to 3).
    const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // Only an exact zero is refused; a nearly singular matrix is still divided and can give very
    // large entries.
    if (det == 0.0) {
        out = IdentityMatrix();
        return false;
    }
    for (int i = 0; i < 16; ++i) out.m[i] = static_cast<float>(inv[i] / det);
    return true;
}
