/*
 * Checks the text operations: joining texts and numbers through the shared number-to-text rule,
 * appending, including a value appended to itself, and the six relations between texts. The
 * relations are run over four operand pairings, StrVal or plain text on either side, and must
 * agree. Mixed relations read the text as a number and compare numerically. StrValEqual alone
 * looks at stored lengths, so a zero byte inside a text can split the results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runtime/strval_ops.h"

namespace {

std::string Text(const StrVal& s) { return StrValCStr(s); }

TEST(ValuesConcat, NumbersJoinWithTheNumberTextRule) {
    EXPECT_EQ(Text(TextConcatInt("Score: ", 12)), "Score: 12");
    EXPECT_EQ(Text(NumberConcatText(0.5, "s")), "0.5s");
    // 1e10 takes the exponent form "1.e+010".
    EXPECT_EQ(Text(TextConcatNumber("x", 1e10)), "x1.e+010");
    // The float is widened first, so 0.1f shows its stored value, 0.1000000015, rather than 0.1.
    EXPECT_EQ(Text(TextConcatFloat("", 0.1f)), "0.1000000015");
    EXPECT_EQ(Text(IntConcatStrVal(-42, StrVal("!"))), "-42!");
    EXPECT_EQ(Text(FloatConcatText(2.5f, "x")), "2.5x");
    EXPECT_EQ(Text(StrValConcatNumber(StrVal("n="), 3.0)), "n=3");
    EXPECT_EQ(Text(StrValConcat(StrVal("ab"), StrVal("cd"))), "abcd");
    EXPECT_EQ(Text(TextConcatText("ab", "")), "ab");
    // The operator chain works left to right, turning the int and the double into text with the
    // same rule.
    EXPECT_EQ(Text(StrVal("a") + 1 + "b" + 2.5), "a1b2.5");
    StrVal result = StrValConcatText(StrVal(), "");
    EXPECT_EQ(StrValLength(result), 0);
}

TEST(ValuesAppend, AppendsEveryKindAndItself) {
    StrVal s("ab");
    // The source is the target itself, so its old text must be read before the target changes.
    StrValAppend(s, s);
    EXPECT_EQ(Text(s), "abab");
    EXPECT_EQ(StrValLength(s), 4);
    s += 7;
    s += 0.25;
    s += 0.1f;
    s += "!";
    EXPECT_EQ(Text(s), "abab70.250.1000000015!");
    StrVal empty;
    StrValAppend(empty, empty);
    EXPECT_EQ(StrValLength(empty), 0);
}

TEST(ValuesAppend, SelfAppendAcrossTheGrowthStepReadsTheOldText) {
    // 300 characters doubled cross 512: the buffer moves while appending.
    for (int length : {256, 300, 511, 700}) {
        std::string original;
        for (int i = 0; i < length; ++i) original += static_cast<char>('a' + i % 26);
        StrVal s(original.c_str());
        uint32_t before = s.capacity;
        StrValAppend(s, s);
        EXPECT_EQ(Text(s), original + original) << length;
        EXPECT_EQ(StrValLength(s), 2 * length);
        // Growth is checked only when the doubled length reaches the old capacity.
        if (2 * length >= static_cast<int>(before)) {
            EXPECT_GT(s.capacity, before);
        }

        // A zero-terminated text pointing into the target's own buffer.
        StrVal t(original.c_str());
        // The source starts 10 bytes into the target's own buffer, so the old suffix must survive
        // the growth: the result is 2 * length - 10 long.
        StrValAppendText(t, t.buffer + 10);
        EXPECT_EQ(Text(t), original + original.substr(10)) << length;
        EXPECT_EQ(StrValLength(t), 2 * length - 10);
    }
}

TEST(ValuesCompare, TextRelationsFollowStrcmp) {
    struct Case {
        const char* left;
        const char* right;
        double eq, ne, lt, gt, le, ge;
    };
    // Order is by byte value: 'B' (66) is below 'a' (97), "10" is below "9" as text, and 0xE9
    // (233) is above 'z' (122) because bytes compare unsigned.
    const Case cases[] = {
        {"abc", "abc", 1, 0, 0, 0, 1, 1},
        {"abc", "abd", 0, 1, 1, 0, 1, 0},
        {"B", "a", 0, 1, 1, 0, 1, 0},  // byte order
        {"", "a", 0, 1, 1, 0, 1, 0},
        {"10", "9", 0, 1, 1, 0, 1, 0},
        {"\xE9", "z", 0, 1, 0, 1, 0, 1},  // unsigned bytes
    };
    for (const Case& c : cases) {
        StrVal l(c.left), r(c.right);
        SCOPED_TRACE(std::string(c.left) + " vs " + c.right);
        const double results[4][6] = {
            {StrValEqual(l, r), StrValNotEqual(l, r), StrValLess(l, r), StrValGreater(l, r), StrValLessEqual(l, r),
             StrValGreaterEqual(l, r)},
            {StrValEqualText(l, c.right), StrValNotEqualText(l, c.right), StrValLessText(l, c.right),
             StrValGreaterText(l, c.right), StrValLessEqualText(l, c.right), StrValGreaterEqualText(l, c.right)},
            {TextEqualStrVal(c.left, r), TextNotEqualStrVal(c.left, r), TextLessStrVal(c.left, r),
             TextGreaterStrVal(c.left, r), TextLessEqualStrVal(c.left, r), TextGreaterEqualStrVal(c.left, r)},
            {TextEqualText(c.left, c.right), TextNotEqualText(c.left, c.right), TextLessText(c.left, c.right),
             TextGreaterText(c.left, c.right), TextLessEqualText(c.left, c.right),
             TextGreaterEqualText(c.left, c.right)},
        };
        const double expected[6] = {c.eq, c.ne, c.lt, c.gt, c.le, c.ge};
        for (const auto& row : results)
            for (int k = 0; k < 6; ++k) EXPECT_EQ(row[k], expected[k]) << "relation " << k;
    }
    // A default-constructed value is equal to the empty text.
    EXPECT_EQ(StrValEqual(StrVal(), StrVal("")), 1.0);
    // The three-way compare is negative for less and zero for equal, including an empty value
    // against "".
    EXPECT_LT(StrValCompareText(StrVal("a"), "b"), 0);
    EXPECT_EQ(StrValCompareText(StrVal(), ""), 0);
}

TEST(ValuesCompare, OnlyStrValEqualLooksAtTheLengths) {
    StrVal withZero("abXd");
    StrValSetChar(withZero, 2, 0);  // "ab\0d", length 4
    StrVal plain("ab");
    // The lengths 4 and 2 differ, so StrValEqual gives 0, yet StrValNotEqual also gives 0: it sees
    // only "ab" on both sides, as the text forms do.
    EXPECT_EQ(StrValEqual(withZero, plain), 0.0);
    EXPECT_EQ(StrValNotEqual(withZero, plain), 0.0);
    EXPECT_EQ(StrValEqualText(withZero, "ab"), 1.0);
    EXPECT_EQ(TextEqualStrVal("ab", withZero), 1.0);
}

TEST(ValuesCompare, MixedRelationsReadTheTextAsANumber) {
    EXPECT_EQ(StrValGreaterInt(StrVal("10"), 9), 1.0);
    // A text that is not a number reads as 0, "3.0" reads as 3 and a leading space is skipped.
    EXPECT_EQ(TextEqualInt("abc", 0), 1.0);
    EXPECT_EQ(TextEqualInt("3.0", 3), 1.0);
    EXPECT_EQ(TextEqualNumber(" 7", 7.0), 1.0);
    EXPECT_EQ(StrValEqualFloat(StrVal("0.5"), 0.5f), 1.0);
    // Numerically 2 is below 10, the opposite of the text order above.
    EXPECT_EQ(NumberLessStrVal(2.0, StrVal("10")), 1.0);  // number on the left
    EXPECT_EQ(IntGreaterText(3, "2"), 1.0);
    EXPECT_EQ(FloatLessEqualText(2.0f, "2"), 1.0);
    // "x" reads as 0, and 0 <= -1 is false.
    EXPECT_EQ(StrValLessEqualNumber(StrVal("x"), -1.0), 0.0);

    const double nan = std::nan("");
    const double relations[6] = {
        StrValEqualNumber(StrVal("1"), nan),     StrValNotEqualNumber(StrVal("1"), nan),
        NumberLessStrVal(nan, StrVal("1")),      TextGreaterNumber("1", nan),
        NumberLessEqualText(nan, "1"),           StrValGreaterEqualNumber(StrVal("1"), nan),
    };
    // Against NaN only the not-equal relation holds.
    const double expected[6] = {0, 1, 0, 0, 0, 0};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(relations[k], expected[k]) << k;

    double three = 3.0, zero = 0.0;
    EXPECT_EQ(StrValCompareNumber(StrVal("2"), three), -1);
    EXPECT_EQ(StrValCompareNumber(StrVal("4"), three), 1);
    EXPECT_EQ(StrValCompareNumber(StrVal("abc"), zero), 0);
    // The compare gives -1, 0 or 1, and NaN counts as neither less nor greater, so it gives 0, as
    // does non-numeric text against 0.
    EXPECT_EQ(StrValCompareNumber(StrVal("1"), nan), 0);
    // Leading spaces, a sign and an exponent are all read: -3.5e2 is -350.
    EXPECT_EQ(StrValAsNumber(StrVal("  -3.5e2")), -350);
}

}  // namespace
