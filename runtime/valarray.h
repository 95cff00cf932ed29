// ValArray: the BASIC program's array of doubles, up to four dimensions, first
// index fastest. Up to 16 elements live inside the array itself. Index faults
// end the program with run-time error 9 (see errors.h).
#pragma once

#include <cstdint>

struct ValArray {
    double* data = nullptr;         // null, inlineStorage, or a heap block
    double inlineStorage[16] = {};
    int32_t m1 = 0, m2 = 0, m3 = 0;  // index multipliers
    int32_t d1 = 0, d2 = 0, d3 = 0, d4 = 0;
    int32_t dimensionCount = 0;
    int32_t capacity = 0;           // a multiple of 8, above the element count

    ValArray() = default;
    // Copies take the source's shape and elements; moves re-point inline data.
    ValArray(const ValArray& other);
    ValArray(ValArray&& other) noexcept;
    ValArray& operator=(const ValArray& other);
    ValArray& operator=(ValArray&& other) noexcept;
    ~ValArray();
};

using PairFunction = void (*)(double* first, double* second);

// DIM: every element of the capacity becomes 0.0. Error 7 when no storage.
void ValArrayDim(ValArray& array, double s1, double s2 = 0, double s3 = 0, double s4 = 0);
// REDIM: keeps every element whose indices fit both shapes.
void ValArrayRedim(ValArray& array, double s1, double s2 = 0, double s3 = 0, double s4 = 0);
void ValArrayCopy(ValArray& target, const ValArray& source);
void ValArrayFill(ValArray& array, int count, const double* values);
// Address of an element after the index check (error 9).
double* ValArrayElement(ValArray& array, int i0, int i1 = 0, int i2 = 0, int i3 = 0);
double ValArrayDimSize(const ValArray& array, double k);
void ValArrayApplyPair(ValArray& array, int a, int b, PairFunction pair);
void CopyNumberElement(double* first, double* second);
// Appends to a one-dimensional array (error 8 otherwise).
void ValArrayPush(ValArray& array, double value);
// Removes entry index of the first dimension (error 8 when outside it).
void ValArrayRemove(ValArray& array, double index);
