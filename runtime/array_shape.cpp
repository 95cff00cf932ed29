// Shape arithmetic shared by ValArray, StrArray and ByteArray.
#include "runtime/array_shape.h"

#include <cmath>
#include <initializer_list>

#include "runtime/convert.h"

namespace {

// Multipliers of arrays with a negative size can exceed the int range; they
// are never used for addressing (the index check fails first), so saturate.
int32_t SaturatedProduct(int64_t a, int64_t b) {
    int64_t p = a * b;
    if (p > INT32_MAX) return INT32_MAX;
    if (p < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(p);
}

}  // namespace

int64_t ArrayRequestedCount(double s1, double s2, double s3, double s4) {
    double count = s1;
    for (double s : {s2, s3, s4}) count *= (s >= 1.0) ? s : 1.0;
    if (std::isnan(count)) return 0;
    if (count >= static_cast<double>(kArrayMaxElements) + 1.0) return -1;
    return DoubleToInt64(count);
}

ArrayShape ArrayShapeFromSizes(double s1, double s2, double s3, double s4) {
    ArrayShape shape;
    shape.d1 = DoubleToInt(s1);
    shape.d2 = DoubleToInt(s2);
    shape.d3 = DoubleToInt(s3);
    shape.d4 = DoubleToInt(s4);
    // A negative size still counts as a dimension.
    shape.dimensionCount = s4 != 0 ? 4 : s3 != 0 ? 3 : s2 != 0 ? 2 : s1 != 0 ? 1 : 0;
    shape.m1 = shape.d1;
    shape.m2 = SaturatedProduct(shape.d1, shape.d2);
    shape.m3 = SaturatedProduct(shape.m2, shape.d3);
    return shape;
}

int64_t ArrayShapeElementCount(const ArrayShape& shape) {
    if (shape.d1 <= 0) return 0;
    int64_t count = shape.d1;
    for (int32_t d : {shape.d2, shape.d3, shape.d4}) {
        count *= d > 1 ? d : 1;
        if (count > kArrayMaxElements) return kArrayMaxElements;
    }
    return count;
}

int64_t ArrayShapeOffset(const ArrayShape& shape, bool hasStorage, int32_t i0, int32_t i1, int32_t i2,
                         int32_t i3) {
    if (!hasStorage || i0 < 0 || i1 < 0 || i2 < 0 || i3 < 0) return -1;
    if (i0 >= shape.d1) return -1;
    const int32_t sizes[3] = {shape.d2, shape.d3, shape.d4};
    const int32_t indices[3] = {i1, i2, i3};
    for (int k = 0; k < 3; ++k) {
        // A dimension the array does not have accepts only index 0.
        if (sizes[k] != 0 ? indices[k] >= sizes[k] : indices[k] != 0) return -1;
    }
    return static_cast<int64_t>(i0) + static_cast<int64_t>(i1) * shape.m1 +
           static_cast<int64_t>(i2) * shape.m2 + static_cast<int64_t>(i3) * shape.m3;
}

double ArrayShapeDimSize(const ArrayShape& shape, double k) {
    switch (DoubleToInt(k)) {
        case 0: return shape.d1;
        case 1: return shape.d2;
        case 2: return shape.d3;
        case 3: return shape.d4;
        default: return 0.0;
    }
}
