/*
 * Tests ValArray, a numeric array of up to four dimensions. It keeps capacities of up to 16
 * doubles in inlineStorage inside the object and larger ones on the heap. The tests cover the
 * shape and capacity that ValArrayDim sets, the element layout, bounds errors 9 and 7, and how
 * redim, copy, move, fill, push, remove and pair-apply keep or move values. They also expect m1 to
 * equal d1 and m2 to equal d1*d2. ValuesFatalTest turns each expected run-time error into an
 * exception so the test goes on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "runtime/tests/values_fatal.h"
#include "runtime/valarray.h"

namespace {

class ArrayValArray : public ValuesFatalTest {};

// Inline means data points at the array's own inlineStorage rather than a heap block.
bool IsInline(const ValArray& a) { return a.data == a.inlineStorage; }

TEST_F(ArrayValArray, DimSetsShapeCapacityAndStorage) {
    struct Case {
        double s1, s2, s3, s4;
        int d1, d2, d3, d4, dims, capacity, m2;
        bool inlineStorage;
    };
    // The expected capacity is the next multiple of 8 strictly above the element count: 5 and 7
    // give 8, 8 and 12 give 16, 16 gives 24, and 120 gives 128. Capacities up to 16 stay inline. A
    // first size below 1 gives no dimensions with capacity 8, and 2.9 truncates to 2.
    const Case cases[] = {
        {5, 0, 0, 0, 5, 0, 0, 0, 1, 8, 0, true},
        {3, 4, 0, 0, 3, 4, 0, 0, 2, 16, 12, true},
        {4, 4, 0, 0, 4, 4, 0, 0, 2, 24, 16, false},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, true},
        {2.9, 0, 0, 0, 2, 0, 0, 0, 1, 8, 0, true},
        {-3, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, true},
        {3, -2, 0, 0, 3, -2, 0, 0, 2, 8, -6, true},  // a negative size still counts
        {2, 3, 4, 5, 2, 3, 4, 5, 4, 128, 6, false},
        {7, 0, 0, 0, 7, 0, 0, 0, 1, 8, 0, true},
        {8, 0, 0, 0, 8, 0, 0, 0, 1, 16, 0, true},
        {16, 0, 0, 0, 16, 0, 0, 0, 1, 24, 0, false},
    };
    for (const Case& c : cases) {
        ValArray a;
        ValArrayDim(a, c.s1, c.s2, c.s3, c.s4);
        SCOPED_TRACE(testing::Message() << c.s1 << "," << c.s2 << "," << c.s3 << "," << c.s4);
        EXPECT_EQ(a.d1, c.d1);
        EXPECT_EQ(a.d2, c.d2);
        EXPECT_EQ(a.d3, c.d3);
        EXPECT_EQ(a.d4, c.d4);
        EXPECT_EQ(a.dimensionCount, c.dims);
        EXPECT_EQ(a.capacity, c.capacity);
        EXPECT_EQ(a.m1, c.d1);
        EXPECT_EQ(a.m2, c.m2);
        EXPECT_EQ(IsInline(a), c.inlineStorage);
        // Every slot up to capacity, not only the used ones, must read 0 after a dim.
        for (int i = 0; i < a.capacity; ++i) EXPECT_EQ(a.data[i], 0.0);
    }
}

TEST_F(ArrayValArray, ElementsLieFirstIndexFastest) {
    ValArray a;
    ValArrayDim(a, 3, 4);
    // The first index runs fastest: (2,3) in a 3x4 array lies at 2 + 3*3 = 11.
    EXPECT_EQ(ValArrayElement(a, 2, 3) - a.data, 11);
    ValArray b;
    ValArrayDim(b, 2, 3, 4, 5);
    EXPECT_EQ(ValArrayElement(b, 1, 2, 3, 4) - b.data, 1 + 2 * 2 + 3 * 6 + 4 * 24);
    // The dimension number is 0-based; 4 and -1 give 0.
    EXPECT_EQ(ValArrayDimSize(a, 1), 4);
    EXPECT_EQ(ValArrayDimSize(a, 0), 3);
    EXPECT_EQ(ValArrayDimSize(a, 4), 0);
    EXPECT_EQ(ValArrayDimSize(a, -1), 0);
}

TEST_F(ArrayValArray, IndexOutsideTheArrayIsError9) {
    ValArray a;
    EXPECT_FATAL_ERROR(9, ValArrayElement(a, 0));  // no storage yet
    ValArrayDim(a, 5);
    EXPECT_EQ(*ValArrayElement(a, 4), 0.0);
    EXPECT_FATAL_ERROR(9, ValArrayElement(a, 5));
    EXPECT_FATAL_ERROR(9, ValArrayElement(a, -1));
    EXPECT_FATAL_ERROR(9, ValArrayElement(a, 0, 1));  // second index on a 1-D array
    ValArrayDim(a, 0);
    EXPECT_FATAL_ERROR(9, ValArrayElement(a, 0));
    ValArrayDim(a, 3, 4);
    // Each index is checked against its own dimension, not only the total offset. (3,0) would lie
    // at offset 3, inside the block, and is still rejected.
    EXPECT_FATAL_ERROR(9, ValArrayElement(a, 0, 4));
    EXPECT_FATAL_ERROR(9, ValArrayElement(a, 3, 0));
    EXPECT_FATAL_ERROR(9, ValArrayElement(a, 0, 0, 1));
    ValArrayDim(a, 3, -2);
    // A negative second dimension leaves no valid element, not even (0,0).
    EXPECT_FATAL_ERROR(9, ValArrayElement(a, 0, 0));
}

TEST_F(ArrayValArray, DimAgainKeepsLargerCapacityAndClears) {
    ValArray a;
    // 40 elements take a 48-slot heap block.
    ValArrayDim(a, 40);
    double* block = a.data;
    *ValArrayElement(a, 39) = 5;
    // A smaller dim keeps the larger block, so data and the capacity of 48 stay. Every slot,
    // including the old element 39, is cleared.
    ValArrayDim(a, 3);
    EXPECT_EQ(a.data, block);
    EXPECT_EQ(a.capacity, 48);
    for (int i = 0; i < a.capacity; ++i) EXPECT_EQ(a.data[i], 0.0);
    // A first size below 1 forces fresh storage at the minimum capacity.
    ValArrayDim(a, 0);
    EXPECT_TRUE(IsInline(a));
    EXPECT_EQ(a.capacity, 8);
}

TEST_F(ArrayValArray, OverflowingOrHugeDimIsError7) {
    ValArray a;
    ValArrayDim(a, 3);
    // 100000 × 100000 exceeds what the array can count, so error 7 is raised. Sizes of 1e300 in
    // every dimension and infinity fail the same way.
    EXPECT_FATAL_ERROR(7, ValArrayDim(a, 100000, 100000));
    EXPECT_FATAL_ERROR(7, ValArrayDim(a, 1e300, 1e300, 1e300, 1e300));
    EXPECT_FATAL_ERROR(7, ValArrayDim(a, INFINITY));
    // A size that is not a number asks for nothing.
    ValArrayDim(a, NAN);
    // NaN acts like a size below 1: no elements and the minimum capacity.
    EXPECT_EQ(a.d1, 0);
    EXPECT_EQ(a.capacity, 8);
}

// Zeroes every slot, then numbers the used elements 1, 2, ... in storage order. A dimension of 0
// counts as 1 so it does not zero the product.
void FillSequence(ValArray& a) {
    for (int i = 0; i < a.capacity; ++i) a.data[i] = 0;
    int n = a.d1 * std::max(a.d2, 1) * std::max(a.d3, 1) * std::max(a.d4, 1);
    for (int i = 0; i < n; ++i) a.data[i] = i + 1;
}

TEST_F(ArrayValArray, RedimKeepsOverlappingElements) {
    // (3,2) -> (2,3): (0,0) (1,0) (0,1) (1,1) keep their values.
    ValArray a;
    ValArrayDim(a, 3, 2);
    FillSequence(a);  // (i0,i1) holds 1 + i0 + 3*i1
    // Redim moves each element whose indices fit both shapes to its new offset. (1,1) held 1 + 1 +
    // 3 = 5 and now lies at 1 + 2*1 = 3. The new column i1 = 2 has no source and reads 0.
    ValArrayRedim(a, 2, 3);
    EXPECT_EQ(a.d1, 2);
    EXPECT_EQ(a.d2, 3);
    const double expected[3][2] = {{1, 2}, {4, 5}, {0, 0}};
    for (int i1 = 0; i1 < 3; ++i1)
        for (int i0 = 0; i0 < 2; ++i0) EXPECT_EQ(*ValArrayElement(a, i0, i1), expected[i1][i0]);

    // Two dimensions to one keeps the elements with i1 = 0.
    ValArrayRedim(a, 2);
    EXPECT_EQ(a.dimensionCount, 1);
    EXPECT_EQ(*ValArrayElement(a, 0), 1);
    EXPECT_EQ(*ValArrayElement(a, 1), 2);
}

TEST_F(ArrayValArray, RedimBetweenInlineAndHeapInBothDirections) {
    struct Case {
        double from1, from2, to1, to2;
    };
    // The cases cross the 16-slot inline limit in both directions and include an unchanged shape.
    // Values must survive moving between inline and heap storage.
    const Case cases[] = {
        {3, 0, 40, 0}, {40, 0, 3, 0}, {40, 0, 60, 0}, {10, 3, 4, 2}, {4, 2, 10, 3}, {2, 2, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from1 << "x" << c.from2 << " -> " << c.to1 << "x" << c.to2);
        ValArray a;
        ValArrayDim(a, c.from1, c.from2);
        // A 1-D source has d2 of 0; max with 1 still visits its single column.
        int n2 = std::max(a.d2, 1);
        for (int i1 = 0; i1 < n2; ++i1)
            for (int i0 = 0; i0 < a.d1; ++i0) *ValArrayElement(a, i0, i1) = 100 * i1 + i0 + 1;
        ValArrayRedim(a, c.to1, c.to2);
        EXPECT_EQ(a.d1, static_cast<int>(c.to1));
        // Storage is inline exactly when the new capacity is at most 16.
        EXPECT_EQ(IsInline(a), a.capacity <= 16);
        int m2 = std::max(a.d2, 1);
        for (int i1 = 0; i1 < m2; ++i1)
            for (int i0 = 0; i0 < a.d1; ++i0) {
                // An element keeps its value only if its indices fit both the old and the new
                // shape; every other element reads 0.
                bool kept = i0 < c.from1 && (i1 < std::max(c.from2, 1.0)) && i1 < std::max(c.to2, 1.0);
                EXPECT_EQ(*ValArrayElement(a, i0, i1), kept ? 100 * i1 + i0 + 1 : 0.0) << i0 << "," << i1;
            }
    }
}

TEST_F(ArrayValArray, CopyAndMoveKeepInlineDataInTheirOwnObject) {
    // 5 elements sit inline and 40 on the heap, so each copy and move path runs for both kinds.
    for (double size : {5.0, 40.0}) {
        ValArray a;
        ValArrayDim(a, size);
        *ValArrayElement(a, 3) = 7;

        ValArray copy(a);
        // A copy of inline data must point at its own inlineStorage, not into a.
        EXPECT_NE(copy.data, a.data);
        EXPECT_EQ(IsInline(copy), IsInline(a));
        *ValArrayElement(a, 3) = 8;
        EXPECT_EQ(*ValArrayElement(copy, 3), 7);

        ValArray moved(std::move(copy));
        EXPECT_EQ(*ValArrayElement(moved, 3), 7);
        // The moved-to object keeps the source's storage kind, and the source's data is null
        // afterwards in both cases.
        EXPECT_EQ(IsInline(moved), size <= 15);
        EXPECT_EQ(copy.data, nullptr);

        ValArray assigned;
        ValArrayDim(assigned, 100);
        // Move-assigning over a 100-element heap array replaces it with the source's values and
        // storage kind.
        assigned = std::move(moved);
        EXPECT_EQ(*ValArrayElement(assigned, 3), 7);
        EXPECT_EQ(IsInline(assigned), size <= 15);

        ValArray copied;
        copied = assigned;
        // Self-assignment, and ValArrayCopy onto itself below, must leave shape and values
        // unchanged.
        copied = copied;
        EXPECT_EQ(*ValArrayElement(copied, 3), 7);
        EXPECT_EQ(copied.d1, static_cast<int>(size));

        ValArrayCopy(copied, copied);
        EXPECT_EQ(*ValArrayElement(copied, 3), 7);
    }
    ValArray empty;
    // Copying an array never dimensioned gives one without storage as well.
    ValArray copyOfEmpty(empty);
    EXPECT_EQ(copyOfEmpty.data, nullptr);
}

TEST_F(ArrayValArray, CopyAndFill) {
    ValArray source;
    ValArrayDim(source, 3, 2);
    FillSequence(source);
    ValArray target;
    ValArrayDim(target, 50);
    // The target takes the source's shape and values in place of its own 50 elements.
    ValArrayCopy(target, source);
    EXPECT_EQ(target.d1, 3);
    EXPECT_EQ(target.d2, 2);
    EXPECT_EQ(*ValArrayElement(target, 2, 1), 6);

    const double values[] = {4, 5, 6};
    // Fill makes a 1-D array of the given count and values; a count of 0 leaves no dimensions.
    ValArrayFill(target, 3, values);
    EXPECT_EQ(target.dimensionCount, 1);
    EXPECT_EQ(*ValArrayElement(target, 2), 6);
    ValArrayFill(target, 0, values);
    EXPECT_EQ(target.dimensionCount, 0);
}

TEST_F(ArrayValArray, PushAppendsToOneDimension) {
    ValArray a;
    ValArrayDim(a, 2);
    *ValArrayElement(a, 0) = 1;
    *ValArrayElement(a, 1) = 2;
    // Push raises d1 by one and keeps the earlier values.
    ValArrayPush(a, 7);
    EXPECT_EQ(a.d1, 3);
    EXPECT_EQ(*ValArrayElement(a, 0), 1);
    EXPECT_EQ(*ValArrayElement(a, 1), 2);
    EXPECT_EQ(*ValArrayElement(a, 2), 7);
    // Growing past the inline storage keeps every element.
    for (int i = 3; i < 40; ++i) ValArrayPush(a, i);
    EXPECT_EQ(a.d1, 40);
    EXPECT_FALSE(IsInline(a));
    for (int i = 3; i < 40; ++i) EXPECT_EQ(*ValArrayElement(a, i), i);
    // An array never dimensioned grows from nothing.
    ValArray fresh;
    ValArrayPush(fresh, 3);
    EXPECT_EQ(fresh.d1, 1);
    EXPECT_EQ(*ValArrayElement(fresh, 0), 3);

    ValArray grid;
    ValArrayDim(grid, 2, 2);
    // Pushing onto a 2-D array is run-time error 8.
    EXPECT_FATAL_ERROR(8, ValArrayPush(grid, 1));
}

TEST_F(ArrayValArray, RemoveMovesLaterEntriesDown) {
    ValArray a;
    ValArrayDim(a, 3, 2);
    FillSequence(a);  // (i0,i1) = 1 + i0 + 3*i1
    // Removing index 1 of the first dimension drops that entry in every column. The 3x2 values
    // 1..6 lose 2 and 5, and 1, 3, 4, 6 are packed as 2x2.
    ValArrayRemove(a, 1);
    EXPECT_EQ(a.d1, 2);
    EXPECT_EQ(a.d2, 2);
    EXPECT_EQ(*ValArrayElement(a, 0, 0), 1);
    EXPECT_EQ(*ValArrayElement(a, 1, 0), 3);
    EXPECT_EQ(*ValArrayElement(a, 0, 1), 4);
    EXPECT_EQ(*ValArrayElement(a, 1, 1), 6);
    // After the removal d1 is 2, so index 2 and negative indices raise error 8.
    EXPECT_FATAL_ERROR(8, ValArrayRemove(a, 2));
    EXPECT_FATAL_ERROR(8, ValArrayRemove(a, -1));

    ValArray list;
    ValArrayDim(list, 30);
    FillSequence(list);
    ValArrayRemove(list, 0.9);  // truncated to 0
    EXPECT_EQ(list.d1, 29);
    EXPECT_EQ(*ValArrayElement(list, 0), 2);
    // The 30-element heap list moves every later entry down by one.
    EXPECT_EQ(*ValArrayElement(list, 28), 30);
}

TEST_F(ArrayValArray, ApplyPairVisitsEveryRemainingIndexOnce) {
    ValArray a;
    ValArrayDim(a, 2, 3, 2);
    int visits = 0;
    // The lambda captures nothing, so it reaches visits through a static pointer.
    static int* counter = nullptr;
    counter = &visits;
    // Element (0, j, k) is paired with (1, j, k) for every j and k of the other dimensions, giving
    // 3*2 = 6 calls.
    ValArrayApplyPair(a, 0, 1, [](double* x, double* y) {
        ++*counter;
        *x += 1;
        *y += 10;
    });
    EXPECT_EQ(visits, 6);
    for (int i1 = 0; i1 < 3; ++i1)
        for (int i2 = 0; i2 < 2; ++i2) {
            EXPECT_EQ(*ValArrayElement(a, 0, i1, i2), 1);
            EXPECT_EQ(*ValArrayElement(a, 1, i1, i2), 10);
        }
    // Index 2 is outside a first dimension of size 2, so pairing it is error 9.
    EXPECT_FATAL_ERROR(9, ValArrayApplyPair(a, 0, 2, CopyNumberElement));
}

}  // namespace
