// StrArray and ByteArray: the BASIC program's arrays of texts and of bytes,
// with ValArray's shape and index rule and capacities in steps of 64.
// Index faults end the program with error 9, storage faults with error 7.
#pragma once

#include <cstdint>

#include "runtime/strval.h"

struct StrArray {
    StrVal* data = nullptr;  // every element of the block is a live StrVal
    int32_t m1 = 0, m2 = 0, m3 = 0;
    int32_t d1 = 0, d2 = 0, d3 = 0, d4 = 0;
    int32_t dimensionCount = 0;
    int32_t capacity = 0;

    StrArray() = default;
    StrArray(const StrArray& other);
    StrArray(StrArray&& other) noexcept;
    StrArray& operator=(const StrArray& other);
    StrArray& operator=(StrArray&& other) noexcept;
    ~StrArray();
};

struct ByteArray {
    uint8_t* data = nullptr;
    int32_t m1 = 0, m2 = 0, m3 = 0;
    int32_t d1 = 0, d2 = 0, d3 = 0, d4 = 0;
    int32_t dimensionCount = 0;
    int32_t capacity = 0;

    ByteArray() = default;
    ByteArray(const ByteArray& other);
    ByteArray(ByteArray&& other) noexcept;
    ByteArray& operator=(const ByteArray& other);
    ByteArray& operator=(ByteArray&& other) noexcept;
    ~ByteArray();
};

// DIM: every reachable element becomes the empty text (elements keep their
// buffers when the block is reused).
void StrArrayDim(StrArray& array, double s1, double s2 = 0, double s3 = 0, double s4 = 0);
void StrArrayFill(StrArray& array, int count, const StrVal* texts);
StrVal* StrArrayElement(StrArray& array, int i0, int i1 = 0, int i2 = 0, int i3 = 0);
double StrArrayDimSize(const StrArray& array, double k);

// DIM: every byte of the capacity becomes 0.
void ByteArrayDim(ByteArray& array, double s1, double s2 = 0, double s3 = 0, double s4 = 0);
uint8_t* ByteArrayElement(ByteArray& array, int i0, int i1 = 0, int i2 = 0, int i3 = 0);
