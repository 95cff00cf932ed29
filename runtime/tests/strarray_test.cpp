/*
 * Checks dimensioning, indexing and copying for text arrays and byte arrays. Dim rounds the
 * capacity up to at least 64 (10 gives 64, 100 gives 128, 200 gives 256) and reuses the block
 * while the new size fits, clearing what it reuses. An index outside its dimension raises fatal
 * error 9, and a size too large to store raises fatal error 7. Copies are independent, and a move
 * leaves the source with no data.
 */
#include <gtest/gtest.h>

#include <utility>

#include "runtime/strarray.h"
#include "runtime/tests/values_fatal.h"

namespace {

class ArrayStrArray : public ValuesFatalTest {};
class ArrayByteArray : public ValuesFatalTest {};

TEST_F(ArrayStrArray, DimGivesEmptyTextsAndReusesTheBlock) {
    StrArray s;
    StrArrayDim(s, 10);
    EXPECT_EQ(s.capacity, 64);
    EXPECT_EQ(s.dimensionCount, 1);
    for (int i = 0; i < 10; ++i) EXPECT_STREQ(StrValCStr(*StrArrayElement(s, i)), "");
    *StrArrayElement(s, 3) = "kept buffer";
    char* buffer = StrArrayElement(s, 3)->buffer;
    StrVal* block = s.data;

    // Shrinking keeps the block and each element's buffer but empties the texts, so reused slots
    // read as "".
    StrArrayDim(s, 5);
    EXPECT_EQ(s.data, block);
    EXPECT_EQ(s.capacity, 64);
    EXPECT_EQ(StrArrayElement(s, 3)->buffer, buffer);
    EXPECT_EQ(StrValLength(*StrArrayElement(s, 3)), 0);
    EXPECT_STREQ(StrValCStr(*StrArrayElement(s, 3)), "");

    StrArrayDim(s, 100, 2);
    EXPECT_EQ(s.capacity, 256);
    EXPECT_EQ(StrArrayDimSize(s, 1), 2);
    // 100 by 2 is 200 elements, and the last one, (99, 1), sits at offset 199.
    EXPECT_EQ(StrArrayElement(s, 99, 1) - s.data, 199);

    // A first size below 1 rebuilds at the minimum capacity.
    StrArrayDim(s, 0);
    EXPECT_EQ(s.capacity, 64);
    EXPECT_EQ(s.dimensionCount, 0);
    EXPECT_FATAL_ERROR(9, StrArrayElement(s, 0));
}

TEST_F(ArrayStrArray, IndexAndStorageFaults) {
    StrArray s;
    EXPECT_FATAL_ERROR(9, StrArrayElement(s, 0));
    StrArrayDim(s, 3, 2);
    // Each index is checked against its own dimension, and a third index on a two-dimensional
    // array is a fault too.
    EXPECT_FATAL_ERROR(9, StrArrayElement(s, 3, 0));
    EXPECT_FATAL_ERROR(9, StrArrayElement(s, 0, 2));
    EXPECT_FATAL_ERROR(9, StrArrayElement(s, 0, 0, 1));
    // 1e6 by 1e6 is 1e12 elements, which cannot be stored.
    EXPECT_FATAL_ERROR(7, StrArrayDim(s, 1e6, 1e6));
}

TEST_F(ArrayStrArray, FillCopyAndMove) {
    const StrVal texts[] = {StrVal("a"), StrVal("bb"), StrVal("")};
    StrArray s;
    StrArrayFill(s, 3, texts);
    EXPECT_EQ(s.d1, 3);
    EXPECT_STREQ(StrValCStr(*StrArrayElement(s, 1)), "bb");

    // A copy owns its own texts: changing the source leaves "bb" in the copy.
    StrArray copy(s);
    *StrArrayElement(s, 1) = "changed";
    EXPECT_STREQ(StrValCStr(*StrArrayElement(copy, 1)), "bb");
    EXPECT_EQ(copy.d1, 3);

    StrArray moved(std::move(copy));
    EXPECT_EQ(copy.data, nullptr);
    EXPECT_STREQ(StrValCStr(*StrArrayElement(moved, 0)), "a");
    moved = s;
    EXPECT_STREQ(StrValCStr(*StrArrayElement(moved, 1)), "changed");
    s = std::move(moved);
    EXPECT_STREQ(StrValCStr(*StrArrayElement(s, 1)), "changed");
}

TEST_F(ArrayByteArray, DimClearsAndIndexes) {
    ByteArray b;
    ByteArrayDim(b, 100);
    EXPECT_EQ(b.capacity, 128);
    // The whole capacity is zeroed, not only the 100 bytes asked for.
    for (int i = 0; i < b.capacity; ++i) EXPECT_EQ(b.data[i], 0);
    *ByteArrayElement(b, 99) = 200;
    uint8_t* block = b.data;
    ByteArrayDim(b, 10, 3);
    EXPECT_EQ(b.data, block);
    // Byte 99 lies past the new 30 elements, yet it is cleared too, so a reused block is zeroed
    // throughout.
    EXPECT_EQ(b.data[99], 0);
    EXPECT_EQ(ByteArrayElement(b, 9, 2) - b.data, 29);
    EXPECT_FATAL_ERROR(9, ByteArrayElement(b, 10, 0));
    EXPECT_FATAL_ERROR(9, ByteArrayElement(b, 0, -1));

    ByteArray copy(b);
    *ByteArrayElement(b, 0) = 1;
    EXPECT_EQ(*ByteArrayElement(copy, 0), 0);
    ByteArray moved(std::move(copy));
    EXPECT_EQ(moved.d2, 3);
    EXPECT_EQ(copy.data, nullptr);

    ByteArrayDim(b, -1);
    EXPECT_EQ(b.capacity, 64);
    // 1e12 bytes cannot be stored.
    EXPECT_FATAL_ERROR(7, ByteArrayDim(b, 1e12));
}

}  // namespace
