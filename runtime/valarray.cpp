// ValArray storage, DIM/REDIM, element access and the list operations.
#include "runtime/valarray.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "runtime/array_shape.h"
#include "runtime/convert.h"
#include "runtime/errors.h"

namespace {

// True only for a heap block; null and the inline storage are never passed to delete[].
bool OnHeap(const ValArray& a) { return a.data != nullptr && a.data != a.inlineStorage; }

// Frees a heap block and leaves data null, but leaves capacity and shape alone, so callers reset
// them or set new ones.
void ReleaseHeap(ValArray& a) {
    if (OnHeap(a)) delete[] a.data;
    a.data = nullptr;
}

// Copies the elements reachable through the source's shape in storage order.
void CopyElements(ValArray& target, const ValArray& source) {
    // The count comes from the source's shape, so the target must already hold at least that many
    // elements; every caller first dimensions the target to the source's sizes.
    int64_t count = ArrayShapeElementCount(ShapeOf(source));
    if (count > 0) std::memmove(target.data, source.data, static_cast<size_t>(count) * sizeof(double));
}

// Takes over other's storage and fields; other becomes all-zero.
void TakeOver(ValArray& self, ValArray& other) {
    SetShape(self, ShapeOf(other));
    self.capacity = other.capacity;
    // A pointer into other's inline storage would stay tied to other, so inline elements are
    // copied into self's own inline storage.
    if (other.data == other.inlineStorage) {
        std::memcpy(self.inlineStorage, other.inlineStorage, sizeof self.inlineStorage);
        self.data = self.inlineStorage;
    } else {
        self.data = other.data;
    }
    // Leaving other empty means its destructor frees nothing.
    other.data = nullptr;
    other.capacity = 0;
    SetShape(other, ArrayShape());
}

}  // namespace

ValArray::ValArray(const ValArray& other) {
    if (other.data != nullptr) ValArrayCopy(*this, other);
}

ValArray::ValArray(ValArray&& other) noexcept { TakeOver(*this, other); }

ValArray& ValArray::operator=(const ValArray& other) {
    if (this != &other) {
        if (other.data == nullptr) {
            ReleaseHeap(*this);
            capacity = 0;
            SetShape(*this, ArrayShape());
        } else {
            ValArrayCopy(*this, other);
        }
    }
    return *this;
}

ValArray& ValArray::operator=(ValArray&& other) noexcept {
    if (this != &other) {
        // Own heap storage is freed first, because TakeOver overwrites data without releasing it.
        ReleaseHeap(*this);
        TakeOver(*this, other);
    }
    return *this;
}

ValArray::~ValArray() { ReleaseHeap(*this); }

void ValArrayDim(ValArray& array, double s1, double s2, double s3, double s4) {
    // When ArrayFirstSizeEmpty holds, the first size becomes 0 and the storage is always rebuilt,
    // even if the old capacity would do.
    bool forceFresh = ArrayFirstSizeEmpty(s1);
    if (forceFresh) s1 = 0;
    int64_t count = ArrayRequestedCount(s1, s2, s3, s4);
    if (count < 0) FatalRuntimeError(kErrorArgument);
    // Count rounded down to a multiple of 8, plus 8, so capacity always exceeds count: 10 gives 16
    // (inline), 16 gives 24 (heap), 0 gives 8.
    int32_t newCapacity = static_cast<int32_t>((count / 8) * 8 + 8);

    // Shrinking keeps the larger block and its capacity; only growth or a forced rebuild
    // reallocates.
    if (array.capacity < newCapacity || forceFresh) {
        ReleaseHeap(array);
        if (newCapacity <= 16) {
            array.data = array.inlineStorage;
        } else {
            array.data = new (std::nothrow) double[newCapacity];
        }
        array.capacity = newCapacity;
    }
    // The nothrow allocation yields null on failure; capacity is zeroed before the error, so
    // capacity never claims storage that is missing.
    if (array.data == nullptr) {
        array.capacity = 0;
        FatalRuntimeError(kErrorArgument);
    }
    // The whole capacity is zeroed, not just the new element count.
    std::fill(array.data, array.data + array.capacity, 0.0);
    SetShape(array, ArrayShapeFromSizes(s1, s2, s3, s4));
}

double* ValArrayElement(ValArray& array, int i0, int i1, int i2, int i3) {
    int64_t offset = ArrayShapeOffset(ShapeOf(array), array.data != nullptr, i0, i1, i2, i3);
    if (offset < 0) FatalRuntimeError(kErrorIndex);
    return array.data + offset;
}

void ValArrayRedim(ValArray& array, double s1, double s2, double s3, double s4) {
    ValArray temporary;
    ValArrayDim(temporary, s1, s2, s3, s4);

    // Overlap per dimension; a size-0 dimension copies index 0 only.
    auto overlap = [](double requested, int32_t old) { return DoubleToInt(std::min(requested, double(old))); };
    // Per dimension, the smaller of the new and old size: old d1 5 resized to 3 copies indices 0
    // to 2.
    int32_t k1 = overlap(s1, array.d1), k2 = overlap(s2, array.d2);
    int32_t k3 = overlap(s3, array.d3), k4 = overlap(s4, array.d4);
    // An array that was never dimensioned has nothing to copy.
    if (array.dimensionCount >= 1 && k1 > 0) {
        int32_t n2 = k2 == 0 ? 1 : k2, n3 = k3 == 0 ? 1 : k3, n4 = k4 == 0 ? 1 : k4;
        for (int32_t i0 = 0; i0 < k1; ++i0)
            for (int32_t i1 = 0; i1 < n2; ++i1)
                for (int32_t i2 = 0; i2 < n3; ++i2)
                    for (int32_t i3 = 0; i3 < n4; ++i3)
                        *ValArrayElement(temporary, i0, i1, i2, i3) = *ValArrayElement(array, i0, i1, i2, i3);
    }

    // Swapping the pointer of inline storage would leave array pointing into the temporary, which
    // is gone on return. So array is re-dimensioned to the new sizes and the elements are copied
    // instead.
    bool inlineInvolved = array.data == array.inlineStorage || temporary.data == temporary.inlineStorage;
    if (inlineInvolved) {
        ValArrayDim(array, temporary.d1, temporary.d2, temporary.d3, temporary.d4);
        CopyElements(array, temporary);
    } else {
        // Both on the heap: exchange storage; the temporary frees the old block.
        std::swap(array.data, temporary.data);
        std::swap(array.capacity, temporary.capacity);
        ArrayShape oldShape = ShapeOf(array);
        SetShape(array, ShapeOf(temporary));
        SetShape(temporary, oldShape);
    }
}

void ValArrayCopy(ValArray& target, const ValArray& source) {
    // Without this check, the Dim below would zero the source before it is copied.
    if (&target == &source) return;
    ValArrayDim(target, source.d1, source.d2, source.d3, source.d4);
    if (source.data != nullptr) CopyElements(target, source);
}

void ValArrayFill(ValArray& array, int count, const double* values) {
    ValArrayDim(array, count, 0, 0, 0);
    for (int i = 0; i < count; ++i) *ValArrayElement(array, i) = values[i];
}

double ValArrayDimSize(const ValArray& array, double k) { return ArrayShapeDimSize(ShapeOf(array), k); }

// Applies pair to entries a and b of the first dimension at every combination of the other
// indices. A one-dimensional array gives a single call.
void ValArrayApplyPair(ValArray& array, int a, int b, PairFunction pair) {
    if (array.d2 == 0) {
        double* first = ValArrayElement(array, a);
        double* second = ValArrayElement(array, b);
        pair(first, second);
        return;
    }
    // A dimension of size 0 contributes index 0 only.
    auto extent = [](int32_t d) { return d == 0 ? 1 : d; };
    for (int32_t i1 = 0; i1 < array.d2; ++i1)
        for (int32_t i2 = 0; i2 < extent(array.d3); ++i2)
            for (int32_t i3 = 0; i3 < extent(array.d4); ++i3)
                pair(ValArrayElement(array, a, i1, i2, i3), ValArrayElement(array, b, i1, i2, i3));
}

void CopyNumberElement(double* first, double* second) { *first = *second; }

void ValArrayPush(ValArray& array, double value) {
    if (array.d2 != 0) FatalRuntimeError(kErrorListOperation);
    // Grows by one, keeping the old elements, then writes the new last entry.
    ValArrayRedim(array, static_cast<double>(array.d1) + 1.0, 0, 0, 0);
    *ValArrayElement(array, array.d1 - 1) = value;
}

void ValArrayRemove(ValArray& array, double index) {
    int32_t at = DoubleToInt(index);
    if (at < 0 || at >= array.d1) FatalRuntimeError(kErrorListOperation);
    // Shifts every later entry down one along the first dimension, over all other indices. For d1
    // 4 and index 1, entries 2 to 1 and 3 to 2 are copied before the resize to 3 drops the last.
    for (int32_t j = at; j < array.d1 - 1; ++j) ValArrayApplyPair(array, j, j + 1, CopyNumberElement);
    ValArrayRedim(array, array.d1 - 1, array.d2, array.d3, array.d4);
}
