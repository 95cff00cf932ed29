// The StrVal operator families: concatenation, append and comparisons.
#include "runtime/strval_ops.h"

#include <cstring>

namespace {

// StrValCStr reads by length, so a value of length 0 compares as the empty text even if its buffer
// still holds bytes.
const char* TextOf(const StrVal& s) { return StrValCStr(s); }
// A null pointer on either side of a text operator is treated as "".
const char* TextOf(const char* t) { return t ? t : ""; }

// Text operands are converted by ParseNumber's longest-prefix rule, so "12abc" gives 12 and "abc"
// gives 0.
double NumberOf(const StrVal& s) { return ParseNumber(StrValCStr(s)); }
double NumberOf(const char* t) { return ParseNumber(t); }
double NumberOf(int v) { return v; }
// Floats widen exactly, so 0.1f becomes 0.100000001490116..., not the double nearest to 0.1.
double NumberOf(float v) { return static_cast<double>(v); }
double NumberOf(double v) { return v; }

// Copies of the left operand as the result's start.
StrVal Start(const StrVal& s) { return StrVal(s); }
// Each Start builds a fresh value, and numbers become text through FormatNumber or "%d"; for
// example, 100.0 starts as "100" and 2.5 as "2.5".
StrVal Start(const char* t) { return StrVal(t); }
StrVal Start(int v) { return StrVal(v); }
StrVal Start(float v) { return StrVal(v); }
StrVal Start(double v) { return StrVal(v); }

// Only an owned buffer can contain the pointer; pristine and destroyed values have capacity 0, and
// reserving never frees their storage.
bool InsideBuffer(const StrVal& s, const char* p) {
    return s.capacity > 0 && p >= s.buffer && p < s.buffer + s.capacity;
}

// Every comparison yields 1.0 for true and 0.0 for false.
double Truth(bool b) { return b ? 1.0 : 0.0; }

// strcmp orders by unsigned byte values and stops at the first zero byte, so bytes after an
// embedded zero never take part in a comparison.
int Compare(const char* a, const char* b) { return std::strcmp(a, b); }

}  // namespace

StrVal& StrValAppend(StrVal& target, const StrVal& right) {
    if (&right == &target) {
        // Reserving may move the target's buffer: append a copy instead.
        StrVal copy(right);
        return StrValAppend(target, copy);
    }
    // Both lengths are read before reserving, and right's length field is used rather than strlen,
    // so text shorter than that length is padded with zero bytes up to it.
    int oldLength = target.length;
    int addLength = right.length;
    const char* source = StrValCStr(right);
    // Reserving can move target's buffer, so out is computed only afterwards; for example, "ab"
    // plus 600 bytes reserves 602 and moves to a 1024-byte buffer.
    StrValReserve(target, oldLength + addLength);
    char* out = target.buffer + oldLength;
    int i = 0;
    for (; i < addLength && source[i] != 0; ++i) out[i] = source[i];
    for (; i < addLength; ++i) out[i] = 0;
    // The terminator goes at the new end, and Reserve's rule that capacity must exceed n always
    // leaves room for it.
    out[addLength] = 0;
    target.length = oldLength + addLength;
    return target;
}

StrVal& StrValAppendText(StrVal& target, const char* right) {
    right = TextOf(right);
    // If right points into target's own buffer, for example a suffix of target, reserving could
    // free that buffer before the copy, so a separate copy is appended instead.
    if (InsideBuffer(target, right)) {
        StrVal copy(right);
        return StrValAppend(target, copy);
    }
    int oldLength = target.length;
    // Unlike StrValAppend, the length here comes from strlen, so the appended text stops at its
    // first zero byte.
    int addLength = static_cast<int>(std::strlen(right));
    StrValReserve(target, oldLength + addLength);
    // The extra byte copies right's terminator, so no separate write of 0 is needed.
    std::memcpy(target.buffer + oldLength, right, static_cast<size_t>(addLength) + 1);
    target.length = oldLength + addLength;
    return target;
}

StrVal& StrValAppendInt(StrVal& target, int right) { return StrValAppend(target, StrVal(right)); }
StrVal& StrValAppendFloat(StrVal& target, float right) { return StrValAppend(target, StrVal(right)); }
StrVal& StrValAppendNumber(StrVal& target, double right) { return StrValAppend(target, StrVal(right)); }

namespace {
// These overloads pick the append by the type of the right operand, so every Concat function below
// shares one body and leaves both operands unchanged.
StrVal& AppendAny(StrVal& t, const StrVal& r) { return StrValAppend(t, r); }
StrVal& AppendAny(StrVal& t, const char* r) { return StrValAppendText(t, r); }
StrVal& AppendAny(StrVal& t, int r) { return StrValAppendInt(t, r); }
StrVal& AppendAny(StrVal& t, float r) { return StrValAppendFloat(t, r); }
StrVal& AppendAny(StrVal& t, double r) { return StrValAppendNumber(t, r); }
}  // namespace

// Passing the same value as left and right works because result is a separate copy, so
// StrValAppend's self-append path is not taken.
StrVal StrValConcat(const StrVal& left, const StrVal& right) {
    StrVal result = Start(left);
    AppendAny(result, right);
    return result;
}
StrVal StrValConcatText(const StrVal& left, const char* right) {
    StrVal result = Start(left);
    AppendAny(result, right);
    return result;
}
StrVal StrValConcatInt(const StrVal& left, int right) {
    StrVal result = Start(left);
    AppendAny(result, right);
    return result;
}
StrVal StrValConcatFloat(const StrVal& left, float right) {
    StrVal result = Start(left);
    AppendAny(result, right);
    return result;
}
StrVal StrValConcatNumber(const StrVal& left, double right) {
    StrVal result = Start(left);
    AppendAny(result, right);
    return result;
}
// A null left starts as the empty text, so TextConcatStrVal(nullptr, s) gives a copy of s.
StrVal TextConcatStrVal(const char* left, const StrVal& right) {
    StrVal result = Start(left);
    AppendAny(result, right);
    return result;
}
StrVal TextConcatText(const char* left, const char* right) {
    StrVal result = Start(left);
    AppendAny(result, right);
    return result;
}
StrVal TextConcatInt(const char* left, int right) {
    StrVal result = Start(left);
    AppendAny(result, right);
    return result;
}
StrVal TextConcatFloat(const char* left, float right) {
    StrVal result = Start(left);
    AppendAny(result, right);
    return result;
}
StrVal TextConcatNumber(const char* left, double right) {
    StrVal result = Start(left);
    AppendAny(result, right);
    return result;
}
// The left number is formatted before the right side is appended; for example, IntConcatText(3,
// "a") gives "3a".
StrVal IntConcatStrVal(int left, const StrVal& right) {
    StrVal result = Start(left);
    AppendAny(result, right);
    return result;
}
StrVal IntConcatText(int left, const char* right) {
    StrVal result = Start(left);
    AppendAny(result, right);
    return result;
}
StrVal FloatConcatStrVal(float left, const StrVal& right) {
    StrVal result = Start(left);
    AppendAny(result, right);
    return result;
}
StrVal FloatConcatText(float left, const char* right) {
    StrVal result = Start(left);
    AppendAny(result, right);
    return result;
}
// For example, NumberConcatStrVal(100.0, "x") gives "100x", because the formatter drops the final
// ".".
StrVal NumberConcatStrVal(double left, const StrVal& right) {
    StrVal result = Start(left);
    AppendAny(result, right);
    return result;
}
StrVal NumberConcatText(double left, const char* right) {
    StrVal result = Start(left);
    AppendAny(result, right);
    return result;
}

// S equal S alone also compares the length fields.
double StrValEqual(const StrVal& left, const StrVal& right) {
    // A value of length 3 holding "a" and two zeros and a value "a" of length 1 read as the same
    // text, but they compare unequal here; StrValEqualText on them gives 1.
    return Truth(left.length == right.length && Compare(TextOf(left), TextOf(right)) == 0);
}
// Not equal on S S is strcmp's alone, like every other relation.
double StrValNotEqual(const StrVal& left, const StrVal& right) { return Truth(Compare(TextOf(left), TextOf(right)) != 0); }
// Text-with-text equality uses strcmp alone, and null operands compare as "".
double StrValEqualText(const StrVal& left, const char* right) { return Truth(Compare(TextOf(left), TextOf(right)) == 0); }
double TextEqualStrVal(const char* left, const StrVal& right) { return Truth(Compare(TextOf(left), TextOf(right)) == 0); }
double TextEqualText(const char* left, const char* right) { return Truth(Compare(TextOf(left), TextOf(right)) == 0); }
double StrValNotEqualText(const StrVal& left, const char* right) { return Truth(Compare(TextOf(left), TextOf(right)) != 0); }
double TextNotEqualStrVal(const char* left, const StrVal& right) { return Truth(Compare(TextOf(left), TextOf(right)) != 0); }
double TextNotEqualText(const char* left, const char* right) { return Truth(Compare(TextOf(left), TextOf(right)) != 0); }
// The ordering is by byte value, so "B" is less than "a" and "10" is less than "9".
double StrValLess(const StrVal& left, const StrVal& right) { return Truth(Compare(TextOf(left), TextOf(right)) < 0); }
double StrValLessText(const StrVal& left, const char* right) { return Truth(Compare(TextOf(left), TextOf(right)) < 0); }
double TextLessStrVal(const char* left, const StrVal& right) { return Truth(Compare(TextOf(left), TextOf(right)) < 0); }
double TextLessText(const char* left, const char* right) { return Truth(Compare(TextOf(left), TextOf(right)) < 0); }
double StrValGreater(const StrVal& left, const StrVal& right) { return Truth(Compare(TextOf(left), TextOf(right)) > 0); }
double StrValGreaterText(const StrVal& left, const char* right) { return Truth(Compare(TextOf(left), TextOf(right)) > 0); }
double TextGreaterStrVal(const char* left, const StrVal& right) { return Truth(Compare(TextOf(left), TextOf(right)) > 0); }
double TextGreaterText(const char* left, const char* right) { return Truth(Compare(TextOf(left), TextOf(right)) > 0); }
double StrValLessEqual(const StrVal& left, const StrVal& right) { return Truth(Compare(TextOf(left), TextOf(right)) <= 0); }
double StrValLessEqualText(const StrVal& left, const char* right) { return Truth(Compare(TextOf(left), TextOf(right)) <= 0); }
double TextLessEqualStrVal(const char* left, const StrVal& right) { return Truth(Compare(TextOf(left), TextOf(right)) <= 0); }
double TextLessEqualText(const char* left, const char* right) { return Truth(Compare(TextOf(left), TextOf(right)) <= 0); }
double StrValGreaterEqual(const StrVal& left, const StrVal& right) { return Truth(Compare(TextOf(left), TextOf(right)) >= 0); }
double StrValGreaterEqualText(const StrVal& left, const char* right) { return Truth(Compare(TextOf(left), TextOf(right)) >= 0); }
double TextGreaterEqualStrVal(const char* left, const StrVal& right) { return Truth(Compare(TextOf(left), TextOf(right)) >= 0); }
double TextGreaterEqualText(const char* left, const char* right) { return Truth(Compare(TextOf(left), TextOf(right)) >= 0); }

// Mixed comparisons compare numbers because the text is parsed first, so "abc" equals 0 and " 1e3"
// equals 1000.
double StrValEqualInt(const StrVal& left, int right) { return Truth(NumberOf(left) == NumberOf(right)); }
double IntEqualStrVal(int left, const StrVal& right) { return Truth(NumberOf(left) == NumberOf(right)); }
// Since the float widens exactly, StrValEqualFloat on "0.1" and 0.1f gives 0.
double StrValEqualFloat(const StrVal& left, float right) { return Truth(NumberOf(left) == NumberOf(right)); }
double FloatEqualStrVal(float left, const StrVal& right) { return Truth(NumberOf(left) == NumberOf(right)); }
double StrValEqualNumber(const StrVal& left, double right) { return Truth(NumberOf(left) == NumberOf(right)); }
double NumberEqualStrVal(double left, const StrVal& right) { return Truth(NumberOf(left) == NumberOf(right)); }
// A null text parses as 0, so TextEqualInt(nullptr, 0) gives 1.
double TextEqualInt(const char* left, int right) { return Truth(NumberOf(left) == NumberOf(right)); }
double IntEqualText(int left, const char* right) { return Truth(NumberOf(left) == NumberOf(right)); }
double TextEqualFloat(const char* left, float right) { return Truth(NumberOf(left) == NumberOf(right)); }
double FloatEqualText(float left, const char* right) { return Truth(NumberOf(left) == NumberOf(right)); }
double TextEqualNumber(const char* left, double right) { return Truth(NumberOf(left) == NumberOf(right)); }
double NumberEqualText(double left, const char* right) { return Truth(NumberOf(left) == NumberOf(right)); }
// Text never parses to NaN, so a NaN can only come from a float or double argument; with one,
// every comparison gives 0 except not-equal, which gives 1.
double StrValNotEqualInt(const StrVal& left, int right) { return Truth(NumberOf(left) != NumberOf(right)); }
double IntNotEqualStrVal(int left, const StrVal& right) { return Truth(NumberOf(left) != NumberOf(right)); }
double StrValNotEqualFloat(const StrVal& left, float right) { return Truth(NumberOf(left) != NumberOf(right)); }
double FloatNotEqualStrVal(float left, const StrVal& right) { return Truth(NumberOf(left) != NumberOf(right)); }
double StrValNotEqualNumber(const StrVal& left, double right) { return Truth(NumberOf(left) != NumberOf(right)); }
double NumberNotEqualStrVal(double left, const StrVal& right) { return Truth(NumberOf(left) != NumberOf(right)); }
double TextNotEqualInt(const char* left, int right) { return Truth(NumberOf(left) != NumberOf(right)); }
double IntNotEqualText(int left, const char* right) { return Truth(NumberOf(left) != NumberOf(right)); }
double TextNotEqualFloat(const char* left, float right) { return Truth(NumberOf(left) != NumberOf(right)); }
double FloatNotEqualText(float left, const char* right) { return Truth(NumberOf(left) != NumberOf(right)); }
double TextNotEqualNumber(const char* left, double right) { return Truth(NumberOf(left) != NumberOf(right)); }
double NumberNotEqualText(double left, const char* right) { return Truth(NumberOf(left) != NumberOf(right)); }
// "1e400" parses as infinity, so StrValLessNumber on it against any finite number gives 0.
double StrValLessInt(const StrVal& left, int right) { return Truth(NumberOf(left) < NumberOf(right)); }
double IntLessStrVal(int left, const StrVal& right) { return Truth(NumberOf(left) < NumberOf(right)); }
double StrValLessFloat(const StrVal& left, float right) { return Truth(NumberOf(left) < NumberOf(right)); }
double FloatLessStrVal(float left, const StrVal& right) { return Truth(NumberOf(left) < NumberOf(right)); }
double StrValLessNumber(const StrVal& left, double right) { return Truth(NumberOf(left) < NumberOf(right)); }
double NumberLessStrVal(double left, const StrVal& right) { return Truth(NumberOf(left) < NumberOf(right)); }
double TextLessInt(const char* left, int right) { return Truth(NumberOf(left) < NumberOf(right)); }
double IntLessText(int left, const char* right) { return Truth(NumberOf(left) < NumberOf(right)); }
double TextLessFloat(const char* left, float right) { return Truth(NumberOf(left) < NumberOf(right)); }
double FloatLessText(float left, const char* right) { return Truth(NumberOf(left) < NumberOf(right)); }
double TextLessNumber(const char* left, double right) { return Truth(NumberOf(left) < NumberOf(right)); }
double NumberLessText(double left, const char* right) { return Truth(NumberOf(left) < NumberOf(right)); }
double StrValGreaterInt(const StrVal& left, int right) { return Truth(NumberOf(left) > NumberOf(right)); }
double IntGreaterStrVal(int left, const StrVal& right) { return Truth(NumberOf(left) > NumberOf(right)); }
double StrValGreaterFloat(const StrVal& left, float right) { return Truth(NumberOf(left) > NumberOf(right)); }
double FloatGreaterStrVal(float left, const StrVal& right) { return Truth(NumberOf(left) > NumberOf(right)); }
double StrValGreaterNumber(const StrVal& left, double right) { return Truth(NumberOf(left) > NumberOf(right)); }
double NumberGreaterStrVal(double left, const StrVal& right) { return Truth(NumberOf(left) > NumberOf(right)); }
double TextGreaterInt(const char* left, int right) { return Truth(NumberOf(left) > NumberOf(right)); }
double IntGreaterText(int left, const char* right) { return Truth(NumberOf(left) > NumberOf(right)); }
double TextGreaterFloat(const char* left, float right) { return Truth(NumberOf(left) > NumberOf(right)); }
double FloatGreaterText(float left, const char* right) { return Truth(NumberOf(left) > NumberOf(right)); }
double TextGreaterNumber(const char* left, double right) { return Truth(NumberOf(left) > NumberOf(right)); }
double NumberGreaterText(double left, const char* right) { return Truth(NumberOf(left) > NumberOf(right)); }
// These relations hold for equal parsed values, so "2.50" against 2.5 gives 1.
double StrValLessEqualInt(const StrVal& left, int right) { return Truth(NumberOf(left) <= NumberOf(right)); }
double IntLessEqualStrVal(int left, const StrVal& right) { return Truth(NumberOf(left) <= NumberOf(right)); }
double StrValLessEqualFloat(const StrVal& left, float right) { return Truth(NumberOf(left) <= NumberOf(right)); }
double FloatLessEqualStrVal(float left, const StrVal& right) { return Truth(NumberOf(left) <= NumberOf(right)); }
double StrValLessEqualNumber(const StrVal& left, double right) { return Truth(NumberOf(left) <= NumberOf(right)); }
double NumberLessEqualStrVal(double left, const StrVal& right) { return Truth(NumberOf(left) <= NumberOf(right)); }
double TextLessEqualInt(const char* left, int right) { return Truth(NumberOf(left) <= NumberOf(right)); }
double IntLessEqualText(int left, const char* right) { return Truth(NumberOf(left) <= NumberOf(right)); }
double TextLessEqualFloat(const char* left, float right) { return Truth(NumberOf(left) <= NumberOf(right)); }
double FloatLessEqualText(float left, const char* right) { return Truth(NumberOf(left) <= NumberOf(right)); }
double TextLessEqualNumber(const char* left, double right) { return Truth(NumberOf(left) <= NumberOf(right)); }
double NumberLessEqualText(double left, const char* right) { return Truth(NumberOf(left) <= NumberOf(right)); }
double StrValGreaterEqualInt(const StrVal& left, int right) { return Truth(NumberOf(left) >= NumberOf(right)); }
double IntGreaterEqualStrVal(int left, const StrVal& right) { return Truth(NumberOf(left) >= NumberOf(right)); }
double StrValGreaterEqualFloat(const StrVal& left, float right) { return Truth(NumberOf(left) >= NumberOf(right)); }
double FloatGreaterEqualStrVal(float left, const StrVal& right) { return Truth(NumberOf(left) >= NumberOf(right)); }
double StrValGreaterEqualNumber(const StrVal& left, double right) { return Truth(NumberOf(left) >= NumberOf(right)); }
double NumberGreaterEqualStrVal(double left, const StrVal& right) { return Truth(NumberOf(left) >= NumberOf(right)); }
double TextGreaterEqualInt(const char* left, int right) { return Truth(NumberOf(left) >= NumberOf(right)); }
double IntGreaterEqualText(int left, const char* right) { return Truth(NumberOf(left) >= NumberOf(right)); }
double TextGreaterEqualFloat(const char* left, float right) { return Truth(NumberOf(left) >= NumberOf(right)); }
double FloatGreaterEqualText(float left, const char* right) { return Truth(NumberOf(left) >= NumberOf(right)); }
double TextGreaterEqualNumber(const char* left, double right) { return Truth(NumberOf(left) >= NumberOf(right)); }
double NumberGreaterEqualText(double left, const char* right) { return Truth(NumberOf(left) >= NumberOf(right)); }

// The raw strcmp result is returned, and only its sign is meaningful.
int StrValCompareText(const StrVal& left, const char* right) { return Compare(TextOf(left), TextOf(right)); }

// Equal numbers give 0, and so does a NaN on either side, because it passes neither test.
int StrValCompareNumber(const StrVal& left, const double& value) {
    double number = NumberOf(left);
    if (number < value) return -1;
    if (number > value) return 1;
    return 0;
}

// The same longest-prefix rule applies, so "  -3.5kg" gives -3.5.
double StrValAsNumber(const StrVal& s) { return NumberOf(s); }
