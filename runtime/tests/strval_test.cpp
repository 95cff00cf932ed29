/*
 * Checks how StrVal turns numbers into text and text into numbers, how its storage grows in
 * 512-byte steps, and how trimming, case change, truncation, copies and moves keep the bytes and
 * the length field in step. Each test builds values directly and reads them back through
 * StrValCStr, StrValLength and the public capacity and length fields.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "runtime/strval.h"

namespace {

// One expected conversion: the double given to the StrVal constructor and the exact text it must
// produce.
struct NumberCase {
    double value;
    const char* text;
};

// The expected texts keep ten significant digits and drop trailing zeros. They switch to exponent
// form, with a sign and three exponent digits, once a value needs more than ten integer digits or
// is below 0.1. A mantissa with no fraction keeps its point, as in 1.e+010.
TEST(StrValNumberText, MatchesTheDesktopRule) {
    const NumberCase cases[] = {
        {3, "3"},
        {100, "100"},
        {-2.25, "-2.25"},
        {0.5, "0.5"},
        {1.0 / 3, "0.3333333333"},
        {2.0 / 3, "0.6666666667"},
        {1234567890, "1234567890"},
        {12345678901.0, "1.23456789e+010"},
        {1e10, "1.e+010"},
        {0.05, "5.e-002"},
        {0.0012345, "1.2345e-003"},
        {0, "0"},
        {7, "7"},
        {-0.5, "-0.5"},
        {2.5, "2.5"},
        {1e-5, "1.e-005"},
        {123456.789, "123456.789"},
        {9876543210.0, "9876543210"},
        {98765432109.0, "9.876543211e+010"},
        {static_cast<double>(0.1f), "0.1000000015"},
        // Ties at the tenth digit round away from zero, unlike printf.
        {1234567890.5, "1234567891"},
        {-1234567890.5, "-1234567891"},
        {0.125, "0.125"},
        {12345678902.5, "1.23456789e+010"},
        {12345678905.0, "1.234567891e+010"},
        // Rounding that carries into a new digit moves to the next form.
        {9999999999.5, "1.e+010"},
        {0.09999999999999, "0.1"},
        {1e100, "1.e+100"},
        {-1.5e-300, "-1.5e-300"},
    };
    // Each case also checks the length, so the stored length must match the bytes written and not
    // only the terminated text.
    for (const NumberCase& c : cases) {
        StrVal s(c.value);
        EXPECT_STREQ(StrValCStr(s), c.text) << "value " << c.value;
        EXPECT_EQ(StrValLength(s), static_cast<int>(std::strlen(c.text)));
    }
}

TEST(StrValNumberText, IntegersAreFormattedAsPlainDigits) {
    EXPECT_STREQ(StrValCStr(StrVal(-42)), "-42");
    EXPECT_STREQ(StrValCStr(StrVal(0)), "0");
    // INT_MIN is included because its magnitude has no positive int counterpart, yet it must print
    // in full.
    EXPECT_STREQ(StrValCStr(StrVal(std::numeric_limits<int>::min())), "-2147483648");
}

// The expected values skip leading whitespace and read the longest decimal prefix, with 0 when
// there is none. Hex, inf and nan read as 0; for 0x1A only the leading 0 counts. 1e400 gives
// HUGE_VAL and 1e-400 gives 0.
TEST(StrValTextNumber, ReadsAsAtofDoes) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"12abc", 12},   {"  -3.5e2", -350}, {"abc", 0},     {"", 0},
        {"1e", 1},       {"1e+", 1},         {".5", 0.5},    {"5.", 5},
        {"+7", 7},       {"\t\n 42", 42},    {"-", 0},       {".", 0},
        {"0x1A", 0},     {"inf", 0},         {"nan", 0},     {"1,5", 1},
        {"1e400", HUGE_VAL}, {"1e-400", 0},  {"-0", 0},
    };
    // Exact double comparison holds because every expected value is exactly representable or an
    // exact limit, and -0 compares equal to 0.
    for (const Case& c : cases) EXPECT_EQ(ParseNumber(c.text), c.value) << c.text;
    EXPECT_EQ(StrValToNumber(StrVal("2.5")), 2.5);
}

TEST(StrValGrowth, ReservesInSteps512) {
    // A default StrVal has capacity 0 and still reads as an empty text.
    StrVal pristine;
    EXPECT_EQ(pristine.capacity, 0u);
    EXPECT_EQ(StrValLength(pristine), 0);
    EXPECT_STREQ(StrValCStr(pristine), "");

    StrVal empty;
    // Assigning even "" allocates a 512-byte block, so capacity 0 is kept only by values never
    // assigned.
    empty = "";
    EXPECT_EQ(empty.capacity, 512u);
    EXPECT_EQ(empty.length, 0);

    StrVal a;
    // The expected capacities fit rounding the request plus one terminator byte up to a multiple
    // of 512: 511 gives 512, and 512 gives 1024.
    StrValReserve(a, 511);
    EXPECT_EQ(a.capacity, 512u);
    StrVal b;
    StrValReserve(b, 512);
    EXPECT_EQ(b.capacity, 1024u);
    // A smaller request never shrinks the capacity.
    StrValReserve(b, 100);
    EXPECT_EQ(b.capacity, 1024u);

    // A null C string is accepted and gives an empty text.
    StrVal fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(StrValLength(fromNull), 0);
}

TEST(StrValGrowth, SelfAppendAcrossTheStepKeepsText) {
    StrVal s("ab");
    // Reserving past the first 512-byte step must carry the existing bytes and the length into the
    // larger block.
    StrValReserve(s, 600);
    EXPECT_STREQ(StrValCStr(s), "ab");
    EXPECT_EQ(s.capacity, 1024u);
    EXPECT_EQ(s.length, 2);
}

TEST(StrValEdits, TrimCaseTruncate) {
    StrVal s("abc\r\n");
    // Control bytes at the end, CR and LF here, are removed, even when they are the whole text. A
    // byte above 127 stays, so it must not be compared as a negative signed char.
    StrValTrimControl(s);
    EXPECT_STREQ(StrValCStr(s), "abc");
    EXPECT_EQ(s.length, 3);

    StrVal onlyBreaks("\n\n");
    StrValTrimControl(onlyBreaks);
    EXPECT_EQ(onlyBreaks.length, 0);

    StrVal high("x\xc8");
    StrValTrimControl(high);
    EXPECT_EQ(high.length, 2);

    // Only ASCII letters change case; the byte above 127 passes through as it is.
    StrVal upper = StrValToUpper(StrVal("aZ-\xe9"));
    EXPECT_STREQ(StrValCStr(upper), "AZ-\xe9");
    EXPECT_STREQ(StrValCStr(StrValToLower(StrVal("AbC"))), "abc");

    StrVal hello("hello");
    StrValTruncate(hello, 2);
    EXPECT_STREQ(StrValCStr(hello), "he");
    EXPECT_EQ(hello.length, 2);
}

TEST(StrValCopies, CopyAndMoveOwnTheirText) {
    StrVal a("text");
    // The copy owns a separate buffer, so changing b leaves a alone. The move leaves b with
    // capacity 0.
    StrVal b(a);
    StrValSetChar(b, 0, 'n');
    EXPECT_STREQ(StrValCStr(a), "text");
    EXPECT_STREQ(StrValCStr(b), "next");
    StrVal c(std::move(b));
    EXPECT_STREQ(StrValCStr(c), "next");
    EXPECT_EQ(b.capacity, 0u);
    // Self-assignment and assignment from a pointer into the value's own buffer must both keep the
    // text. The source has to be read before the old storage is freed or overwritten.
    a = a;
    EXPECT_STREQ(StrValCStr(a), "text");
    a = StrValCStr(a) + 1;
    EXPECT_STREQ(StrValCStr(a), "ext");
}

}  // namespace
