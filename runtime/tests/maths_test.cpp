/*
 * Checks the degree-based trigonometry, the clamped inverse sines and cosines, the integer and
 * float remainders, the roots and powers, the length of a number's text, and the box overlap test,
 * each against fixed values.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "runtime/maths.h"

namespace {

TEST(MathsDegrees, TrigonometryAndGuardedInverses) {
    EXPECT_NEAR(SinDeg(30), 0.5, 1e-15);
    EXPECT_NEAR(CosDeg(60), 0.5, 1e-15);
    EXPECT_NEAR(TanDeg(45), 1.0, 1e-15);
    EXPECT_NEAR(ATan2Deg(1, -1), 135, 1e-12);
    EXPECT_NEAR(ASinDeg(0.5), 30, 1e-12);
    EXPECT_NEAR(ACosDeg(0.5), 60, 1e-12);
    struct Case {
        double x, asinDeg, acosDeg;
    };
    // Inputs past ±1, infinity included, clamp to the end angles and must match exactly, so they
    // give no NaN.
    const Case clamped[] = {{1.5, 90, 0}, {1, 90, 0}, {-1, -90, 180}, {-2, -90, 180}, {INFINITY, 90, 0}};
    for (const Case& c : clamped) {
        EXPECT_EQ(ASinDeg(c.x), c.asinDeg) << c.x;
        EXPECT_EQ(ACosDeg(c.x), c.acosDeg) << c.x;
    }
}

TEST(MathsModulo, IntAndFloatRemainders) {
    struct Case {
        double a, b, result;
    };
    // Operands are truncated before the remainder, so 7.9 % 2.9 is 7 % 2 = 1; the sign follows the
    // dividend (-7 % 3 = -1), and a zero divisor, including 0.5 truncated to 0, gives 0. NaN and
    // 1e12 become -2147483648, so NaN % 3 and 1e12 % 7 both give -2.
    const Case intCases[] = {
        {-7, 3, -1}, {7.9, 2.9, 1}, {5, 0, 0}, {5, 0.5, 0}, {7, -3, 1},
        // NaN and out-of-range operands convert to INT32_MIN, as everywhere.
        {NAN, 3, -2}, {5, NAN, 5},
        {INT_MIN, -1, 0},  // would trap as a 32-bit division
        {1e12, 1e12, 0}, {1e12, 7, -2},
    };
    for (const Case& c : intCases) EXPECT_EQ(IntMod(c.a, c.b), c.result) << c.a << " % " << c.b;
    EXPECT_EQ(FloatMod(5.5, 2), 1.5);
    // A zero divisor gives 0 here too, not NaN, and -5.5 keeps its sign: -1.5.
    EXPECT_EQ(FloatMod(5.5, 0), 0);
    EXPECT_EQ(FloatMod(-5.5, 2), -1.5);
}

TEST(MathsOther, RootsAbsolutePowersAndTextLength) {
    EXPECT_EQ(SquareRoot(16), 4);
    EXPECT_TRUE(std::isnan(SquareRoot(-1)));
    EXPECT_EQ(AbsValue(-3), 3);
    // Unlike std::fabs, the sign bit of -0 survives.
    EXPECT_TRUE(std::signbit(AbsValue(-0.0)));  // -0 stays -0
    EXPECT_EQ(Power(2, 10), 1024);
    EXPECT_EQ(NumberTextLength(3.5), 3);
    EXPECT_EQ(NumberTextLength(100), 3);
    // The lengths fit texts such as "0.3333333333" (12) and "1.e+010" (7).
    EXPECT_EQ(NumberTextLength(1.0 / 3), 12);
    EXPECT_EQ(NumberTextLength(1e10), 7);
}

TEST(MathsBoxes, OverlapCountsTouchingAndNegativeSizes) {
    struct Case {
        double b[8];
        double result;
    };
    const Case cases[] = {
        {{0, 0, 10, 10, 10, 0, 5, 5}, 1},
        {{0, 0, 10, 10, 10.0001, 0, 5, 5}, 0},
        {{0, 0, -10, 10, -10, 0, -5, 5}, 1},
        {{0, 0, 10, 10, 5, 5, 0, 0}, 1},
        {{0, 0, 10, 10, 0, 11, 5, 5}, 0},
        {{0, 0, 10, 10, 3, 3, 2, 2}, 1},
    };
    // Touching edges count as overlap, a zero-size box inside counts, and every case is checked
    // with the boxes swapped to prove the result does not depend on order.
    for (const Case& c : cases) {
        const double* b = c.b;
        EXPECT_EQ(BoxesOverlap(b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]), c.result);
        EXPECT_EQ(BoxesOverlap(b[4], b[5], b[6], b[7], b[0], b[1], b[2], b[3]), c.result);
    }
}

}  // namespace
