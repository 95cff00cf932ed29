/*
 * Checks the engine's number conversions. DoubleToInt truncates toward zero, and sends values
 * outside the int32 range, NaN and both infinities to INT32_MIN. DoubleToFlag is true for any
 * nonzero value, NaN included. DoubleToColor gives a 32-bit colour.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/convert.h"

namespace {

TEST(Convert, DoubleToIntTruncatesAndDefinesTheRest) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        int32_t expected;
    } cases[] = {
        {2.9, 2},          {-2.9, -2},         {0.0, 0},
        {2147483647.9, 2147483647},            {-2147483648.9, INT32_MIN},
        {2147483648.0, INT32_MIN},             {-2147483649.0, INT32_MIN},
        {nan, INT32_MIN},  {inf, INT32_MIN},   {-inf, INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(DoubleToInt(c.value), c.expected) << c.value;
}

TEST(Convert, FlagsAndColours) {
    EXPECT_TRUE(DoubleToFlag(0.5));
    EXPECT_TRUE(DoubleToFlag(-1));
    EXPECT_TRUE(DoubleToFlag(std::nan("")));
    EXPECT_FALSE(DoubleToFlag(0.0));
    EXPECT_FALSE(DoubleToFlag(-0.0));
    EXPECT_EQ(DoubleToColor(4294967295.0), 0xFFFFFFFFu);
    EXPECT_EQ(DoubleToColor(0x8000FF), 0x8000FFu);
    // -1 gives all bits set, the same as 4294967295.
    EXPECT_EQ(DoubleToColor(-1), 0xFFFFFFFFu);
}

}  // namespace
