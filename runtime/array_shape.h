// The shape rules the three BASIC array types share: sizes from a DIM, the
// element count, the index multipliers and the checked element offset.
// ValArray, StrArray and ByteArray keep the fields; these functions fill them.
#pragma once

#include <cstdint>

// The largest element count any array may hold. Larger requests (or sizes
// whose product overflows) are treated as a failed allocation.
constexpr int64_t kArrayMaxElements = INT32_MAX / 8;

// Element count of a DIM request: s1 (already 0 when below 1) times each of
// s2..s4, those below 1 counting as 1, in floating point. Returns -1 when the
// count is beyond kArrayMaxElements.
int64_t ArrayRequestedCount(double s1, double s2, double s3, double s4);

// Whether s1 asks for an array of nothing (below 1, or not a number).
inline bool ArrayFirstSizeEmpty(double s1) { return !(s1 >= 1.0); }

// Sizes, multipliers and dimension count shared by all array types.
struct ArrayShape {
    int32_t m1 = 0, m2 = 0, m3 = 0;
    int32_t d1 = 0, d2 = 0, d3 = 0, d4 = 0;
    int32_t dimensionCount = 0;
};

// The shape for the requested sizes (s1 already 0 when below 1).
ArrayShape ArrayShapeFromSizes(double s1, double s2, double s3, double s4);

// Elements reachable through the shape: d1 * max(d2,1) * max(d3,1) * max(d4,1).
int64_t ArrayShapeElementCount(const ArrayShape& shape);

// Offset of element (i0..i3) after the index check; -1 when it fails.
int64_t ArrayShapeOffset(const ArrayShape& shape, bool hasStorage, int32_t i0, int32_t i1, int32_t i2,
                         int32_t i3);

// Size of dimension k (0..3) as a double; 0 for any other k.
double ArrayShapeDimSize(const ArrayShape& shape, double k);

// Copies the shape into or out of an array's own fields.
template <typename Array>
ArrayShape ShapeOf(const Array& a) {
    ArrayShape s;
    s.m1 = a.m1; s.m2 = a.m2; s.m3 = a.m3;
    s.d1 = a.d1; s.d2 = a.d2; s.d3 = a.d3; s.d4 = a.d4;
    s.dimensionCount = a.dimensionCount;
    return s;
}

template <typename Array>
void SetShape(Array& a, const ArrayShape& s) {
    a.m1 = s.m1; a.m2 = s.m2; a.m3 = s.m3;
    a.d1 = s.d1; a.d2 = s.d2; a.d3 = s.d3; a.d4 = s.d4;
    a.dimensionCount = s.dimensionCount;
}
