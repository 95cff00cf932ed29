// StrArray and ByteArray storage and element access.
#include "runtime/strarray.h"

#include <cstring>
#include <new>
#include <utility>

#include "runtime/array_shape.h"
#include "runtime/errors.h"

namespace {

// Capacity for a DIM request in steps of 64, or error 7 when it cannot exist.
int32_t Capacity64(double s1, double s2, double s3, double s4) {
    int64_t count = ArrayRequestedCount(s1, s2, s3, s4);
    // A negative count from ArrayRequestedCount reports error 7.
    if (count < 0) FatalRuntimeError(kErrorArgument);
    // The count is rounded down to a multiple of 64, then 64 is added, so there is always spare
    // room: 0 gives 64, 64 gives 128 and 100 gives 128.
    return static_cast<int32_t>((count / 64) * 64 + 64);
}

// Empties a text but keeps its buffer; pristine values stay pristine.
void MakeEmpty(StrVal& s) {
    // A text with no capacity may have no buffer, so only its length is cleared.
    if (s.capacity > 0) s.buffer[0] = 0;
    s.length = 0;
}

template <typename Array>
void ResetFields(Array& a) {
    // Leaves the moved-from array with no block and an empty shape, so its own delete[] frees
    // nothing.
    a.data = nullptr;
    a.capacity = 0;
    SetShape(a, ArrayShape());
}

template <typename Array>
void TakeOver(Array& self, Array& other) {
    self.data = other.data;
    self.capacity = other.capacity;
    SetShape(self, ShapeOf(other));
    ResetFields(other);
}

}  // namespace

StrArray::StrArray(const StrArray& other) { *this = other; }

StrArray::StrArray(StrArray&& other) noexcept { TakeOver(*this, other); }

StrArray& StrArray::operator=(const StrArray& other) {
    if (this == &other) return *this;
    // The new block is built before the old one is freed, so a failed allocation reaches the error
    // with this array unchanged.
    StrVal* block = nullptr;
    if (other.data != nullptr) {
        block = new (std::nothrow) StrVal[other.capacity];
        if (block == nullptr) FatalRuntimeError(kErrorArgument);
        for (int32_t i = 0; i < other.capacity; ++i)
            if (other.data[i].length > 0) block[i] = other.data[i];
    }
    delete[] data;
    data = block;
    // A source with no block leaves this array with no block and capacity 0, while it still takes
    // the source's shape.
    capacity = block ? other.capacity : 0;
    SetShape(*this, ShapeOf(other));
    return *this;
}

StrArray& StrArray::operator=(StrArray&& other) noexcept {
    if (this != &other) {
        delete[] data;
        TakeOver(*this, other);
    }
    return *this;
}

StrArray::~StrArray() { delete[] data; }

void StrArrayDim(StrArray& array, double s1, double s2, double s3, double s4) {
    // An empty first size counts as 0 and always forces a fresh block.
    bool firstEmpty = ArrayFirstSizeEmpty(s1);
    if (firstEmpty) s1 = 0;
    int32_t newCapacity = Capacity64(s1, s2, s3, s4);
    // When the rounded capacity fits, the block is reused. Only its first newCapacity texts are
    // emptied and keep their buffers: capacity 256 with DIM 100 gives 128 and empties texts
    // 0..127.
    if (newCapacity <= array.capacity && !firstEmpty && array.data != nullptr) {
        for (int32_t i = 0; i < newCapacity; ++i) MakeEmpty(array.data[i]);
    } else {
        // delete[] destroys the elements from the last to the first.
        delete[] array.data;
        array.data = new (std::nothrow) StrVal[newCapacity];
        // Capacity drops to 0 before the error when allocation fails, so capacity never claims a
        // block that does not exist.
        array.capacity = array.data ? newCapacity : 0;
        if (array.data == nullptr) FatalRuntimeError(kErrorArgument);
    }
    SetShape(array, ArrayShapeFromSizes(s1, s2, s3, s4));
}

StrVal* StrArrayElement(StrArray& array, int i0, int i1, int i2, int i3) {
    // A negative offset means an index outside the shape or no block; it reports the index error.
    int64_t offset = ArrayShapeOffset(ShapeOf(array), array.data != nullptr, i0, i1, i2, i3);
    if (offset < 0) FatalRuntimeError(kErrorIndex);
    return array.data + offset;
}

void StrArrayFill(StrArray& array, int count, const StrVal* texts) {
    StrArrayDim(array, count, 0, 0, 0);
    // texts must hold at least count entries; they are copied in order into the one-dimensional
    // array.
    for (int i = 0; i < count; ++i) *StrArrayElement(array, i) = texts[i];
}

double StrArrayDimSize(const StrArray& array, double k) { return ArrayShapeDimSize(ShapeOf(array), k); }

ByteArray::ByteArray(const ByteArray& other) { *this = other; }

ByteArray::ByteArray(ByteArray&& other) noexcept { TakeOver(*this, other); }

ByteArray& ByteArray::operator=(const ByteArray& other) {
    if (this == &other) return *this;
    uint8_t* block = nullptr;
    if (other.data != nullptr) {
        block = new (std::nothrow) uint8_t[other.capacity];
        if (block == nullptr) FatalRuntimeError(kErrorArgument);
        // The whole capacity is copied, including bytes past the shape.
        std::memcpy(block, other.data, static_cast<size_t>(other.capacity));
    }
    delete[] data;
    data = block;
    capacity = block ? other.capacity : 0;
    SetShape(*this, ShapeOf(other));
    return *this;
}

ByteArray& ByteArray::operator=(ByteArray&& other) noexcept {
    if (this != &other) {
        delete[] data;
        TakeOver(*this, other);
    }
    return *this;
}

ByteArray::~ByteArray() { delete[] data; }

void ByteArrayDim(ByteArray& array, double s1, double s2, double s3, double s4) {
    bool firstEmpty = ArrayFirstSizeEmpty(s1);
    if (firstEmpty) s1 = 0;
    int32_t newCapacity = Capacity64(s1, s2, s3, s4);
    // A fresh block is taken only to grow, for an empty first size, or when there is no block;
    // otherwise the old block is reused.
    if (array.capacity < newCapacity || firstEmpty || array.data == nullptr) {
        delete[] array.data;
        array.data = new (std::nothrow) uint8_t[newCapacity];
        array.capacity = array.data ? newCapacity : 0;
        if (array.data == nullptr) FatalRuntimeError(kErrorArgument);
    }
    // Every byte of the capacity is zeroed, not only those inside the new shape.
    std::memset(array.data, 0, static_cast<size_t>(array.capacity));
    SetShape(array, ArrayShapeFromSizes(s1, s2, s3, s4));
}

uint8_t* ByteArrayElement(ByteArray& array, int i0, int i1, int i2, int i3) {
    int64_t offset = ArrayShapeOffset(ShapeOf(array), array.data != nullptr, i0, i1, i2, i3);
    if (offset < 0) FatalRuntimeError(kErrorIndex);
    return array.data + offset;
}
