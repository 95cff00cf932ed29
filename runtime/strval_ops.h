// StrVal operator families: joining ("+"), appending ("+="), and comparing
// texts with texts and texts with numbers, one function per operand pair so
// that translated BASIC is a plain call per operator. Operand kinds in names:
// StrVal, Text (zero-terminated), Int, Float, Number (double); an S-S pair
// names the kind once (StrValConcat, StrValLess). Truth values are 1.0 / 0.0.
#pragma once

#include "runtime/strval.h"

// Concatenation: left text followed by right text, in a new value.
StrVal StrValConcat(const StrVal& left, const StrVal& right);
// The right text is read only up to its first zero byte, so a char buffer with a zero inside
// contributes only the part before it.
StrVal StrValConcatText(const StrVal& left, const char* right);
StrVal StrValConcatInt(const StrVal& left, int right);
StrVal StrValConcatFloat(const StrVal& left, float right);
StrVal StrValConcatNumber(const StrVal& left, double right);
// With text on the left, the text comes first in the result, followed by the right StrVal's text.
StrVal TextConcatStrVal(const char* left, const StrVal& right);
// Both sides are plain texts, so no C++ operator below maps here: C++ cannot overload an operator
// whose operands are all built-in types, and "a" + "b" in C++ is an attempt to add two pointers
// that does not compile, so C++ code needs this call.
StrVal TextConcatText(const char* left, const char* right);
StrVal TextConcatInt(const char* left, int right);
StrVal TextConcatFloat(const char* left, float right);
StrVal TextConcatNumber(const char* left, double right);
// No join is declared for two numeric operands, so at least one side of every join here is a
// StrVal or a Text.
StrVal IntConcatStrVal(int left, const StrVal& right);
StrVal IntConcatText(int left, const char* right);
StrVal FloatConcatStrVal(float left, const StrVal& right);
StrVal FloatConcatText(float left, const char* right);
StrVal NumberConcatStrVal(double left, const StrVal& right);
StrVal NumberConcatText(double left, const char* right);

// Append in place; the right operand is read as it was before, also when it
// is the target itself or points into the target's buffer.
StrVal& StrValAppend(StrVal& target, const StrVal& right);
// If right points into the target's own buffer, the tail from that point is appended as it stood
// before the call: a target "abc" with a pointer to its 'b' becomes "abcbc".
StrVal& StrValAppendText(StrVal& target, const char* right);
StrVal& StrValAppendInt(StrVal& target, int right);
StrVal& StrValAppendFloat(StrVal& target, float right);
StrVal& StrValAppendNumber(StrVal& target, double right);

// Text comparisons. Only StrValEqual also compares the length fields (a value
// with a zero byte inside differs from its prefix); every other relation is
// the sign of strcmp (unsigned bytes).
double StrValEqual(const StrVal& left, const StrVal& right);
// The right side has no length field, so only the zero-terminated part of left takes part: a
// StrVal holding "ab", a zero byte, then "c" compares equal to the Text "ab".
double StrValEqualText(const StrVal& left, const char* right);
double TextEqualStrVal(const char* left, const StrVal& right);
// Compares contents with strcmp, unlike the built-in == on two char pointers, which compares
// addresses; no operator covers this pair, so comparing two literals in C++ needs this call.
double TextEqualText(const char* left, const char* right);
double StrValNotEqual(const StrVal& left, const StrVal& right);
double StrValNotEqualText(const StrVal& left, const char* right);
double TextNotEqualStrVal(const char* left, const StrVal& right);
double TextNotEqualText(const char* left, const char* right);
// Order is by byte value, not alphabet: with unsigned bytes "Z" (0x5A) is less than "a" (0x61),
// "apple" is less than "apples" because the shorter text ends first, and a byte such as 0xE9 sorts
// after "z".
double StrValLess(const StrVal& left, const StrVal& right);
double StrValLessText(const StrVal& left, const char* right);
double TextLessStrVal(const char* left, const StrVal& right);
double TextLessText(const char* left, const char* right);
// The first differing byte decides regardless of length: "b" against "abc" gives 1.0 because 'b'
// is above 'a'.
double StrValGreater(const StrVal& left, const StrVal& right);
double StrValGreaterText(const StrVal& left, const char* right);
double TextGreaterStrVal(const char* left, const StrVal& right);
double TextGreaterText(const char* left, const char* right);
// 1.0 when strcmp is zero or negative, so two texts that agree up to their first zero byte count
// as equal here even if their length fields differ.
double StrValLessEqual(const StrVal& left, const StrVal& right);
double StrValLessEqualText(const StrVal& left, const char* right);
double TextLessEqualStrVal(const char* left, const StrVal& right);
double TextLessEqualText(const char* left, const char* right);
// 1.0 for a zero or positive strcmp: "abd" against "abc" and "abc" against "abc" both give 1.0.
double StrValGreaterEqual(const StrVal& left, const StrVal& right);
double StrValGreaterEqualText(const StrVal& left, const char* right);
double TextGreaterEqualStrVal(const char* left, const StrVal& right);
double TextGreaterEqualText(const char* left, const char* right);

// Mixed comparisons: the text is read as a number (atof rule) and the two
// doubles are compared in the written order; a NaN makes all but NotEqual false.
double StrValEqualInt(const StrVal& left, int right);
// The float is widened to double with its rounding kept: 0.1f becomes about 0.100000001490116,
// while the text "0.1" reads as 0.1, so the two are not equal.
double StrValEqualFloat(const StrVal& left, float right);
// Under the atof rule a text that does not start with a number reads as 0, so "abc" equals 0 and
// "12abc" equals 12.
double StrValEqualNumber(const StrVal& left, double right);
// The number is the left operand and the text's number the right; for Equal the order does not
// change the answer, but it does for Less and Greater.
double IntEqualStrVal(int left, const StrVal& right);
double FloatEqualStrVal(float left, const StrVal& right);
double NumberEqualStrVal(double left, const StrVal& right);
// The text is read by the same atof rule; leading white space is skipped, so " 5" equals 5.
double TextEqualInt(const char* left, int right);
double TextEqualFloat(const char* left, float right);
double TextEqualNumber(const char* left, double right);
double IntEqualText(int left, const char* right);
double FloatEqualText(float left, const char* right);
double NumberEqualText(double left, const char* right);
// The text "nan" reads as NaN under the atof rule, so against 0 this gives 1.0 while Equal and
// every ordering relation give 0.0.
double StrValNotEqualInt(const StrVal& left, int right);
double StrValNotEqualFloat(const StrVal& left, float right);
double StrValNotEqualNumber(const StrVal& left, double right);
double IntNotEqualStrVal(int left, const StrVal& right);
double FloatNotEqualStrVal(float left, const StrVal& right);
double NumberNotEqualStrVal(double left, const StrVal& right);
double TextNotEqualInt(const char* left, int right);
double TextNotEqualFloat(const char* left, float right);
double TextNotEqualNumber(const char* left, double right);
double IntNotEqualText(int left, const char* right);
double FloatNotEqualText(float left, const char* right);
double NumberNotEqualText(double left, const char* right);
// Numeric order, not text order: with s holding "10", StrValLessInt(s, 2) is 0.0, while
// StrValLessText(s, "2") is 1.0 because '1' sorts before '2'.
double StrValLessInt(const StrVal& left, int right);
double StrValLessFloat(const StrVal& left, float right);
double StrValLessNumber(const StrVal& left, double right);
// The written order is kept: with s holding "5", IntLessStrVal(3, s) is 3 < 5 and gives 1.0, while
// StrValLessInt(s, 3) gives 0.0.
double IntLessStrVal(int left, const StrVal& right);
double FloatLessStrVal(float left, const StrVal& right);
double NumberLessStrVal(double left, const StrVal& right);
// An empty text reads as 0, so TextLessInt("", 1) is 1.0 and TextLessInt("", 0) is 0.0.
double TextLessInt(const char* left, int right);
double TextLessFloat(const char* left, float right);
double TextLessNumber(const char* left, double right);
double IntLessText(int left, const char* right);
double FloatLessText(float left, const char* right);
double NumberLessText(double left, const char* right);
// A text that reads as NaN gives 0.0 here and also in Less, so it is neither above nor below any
// number.
double StrValGreaterInt(const StrVal& left, int right);
double StrValGreaterFloat(const StrVal& left, float right);
double StrValGreaterNumber(const StrVal& left, double right);
double IntGreaterStrVal(int left, const StrVal& right);
double FloatGreaterStrVal(float left, const StrVal& right);
double NumberGreaterStrVal(double left, const StrVal& right);
// Under atof "inf" reads as infinity, which is greater than every finite int, float or double.
double TextGreaterInt(const char* left, int right);
double TextGreaterFloat(const char* left, float right);
double TextGreaterNumber(const char* left, double right);
double IntGreaterText(int left, const char* right);
double FloatGreaterText(float left, const char* right);
double NumberGreaterText(double left, const char* right);
// LessEqual is not the negation of Greater once a NaN is read: for a text like "nan" both give
// 0.0.
double StrValLessEqualInt(const StrVal& left, int right);
double StrValLessEqualFloat(const StrVal& left, float right);
double StrValLessEqualNumber(const StrVal& left, double right);
double IntLessEqualStrVal(int left, const StrVal& right);
double FloatLessEqualStrVal(float left, const StrVal& right);
double NumberLessEqualStrVal(double left, const StrVal& right);
double TextLessEqualInt(const char* left, int right);
double TextLessEqualFloat(const char* left, float right);
double TextLessEqualNumber(const char* left, double right);
double IntLessEqualText(int left, const char* right);
double FloatLessEqualText(float left, const char* right);
double NumberLessEqualText(double left, const char* right);
// A number too large for double, such as "1e400", reads as infinity under atof, so it is at least
// as large as any finite right operand.
double StrValGreaterEqualInt(const StrVal& left, int right);
double StrValGreaterEqualFloat(const StrVal& left, float right);
double StrValGreaterEqualNumber(const StrVal& left, double right);
double IntGreaterEqualStrVal(int left, const StrVal& right);
double FloatGreaterEqualStrVal(float left, const StrVal& right);
double NumberGreaterEqualStrVal(double left, const StrVal& right);
double TextGreaterEqualInt(const char* left, int right);
double TextGreaterEqualFloat(const char* left, float right);
double TextGreaterEqualNumber(const char* left, double right);
double IntGreaterEqualText(int left, const char* right);
double FloatGreaterEqualText(float left, const char* right);
double NumberGreaterEqualText(double left, const char* right);

// strcmp of the two texts: negative, 0 or positive.
int StrValCompareText(const StrVal& left, const char* right);
// -1, 0 or 1 for the text's number against value; 0 also when unordered.
int StrValCompareNumber(const StrVal& left, const double& value);
// The text-to-number rule, as StrValToNumber.
double StrValAsNumber(const StrVal& s);

// C++ operators over the families above, for engine and game code.
inline StrVal operator+(const StrVal& left, const StrVal& right) { return StrValConcat(left, right); }
// Chosen for a char pointer or string literal on the right; that text is read up to its first zero
// byte.
inline StrVal operator+(const StrVal& left, const char* right) { return StrValConcatText(left, right); }
// Overloads are chosen by C++ rules: a char, short or bool operand is promoted to int and lands
// here, so s + 'x' joins the character's code, while a long, unsigned or size_t operand converts
// equally well to int, float and double and does not compile without a cast.
inline StrVal operator+(const StrVal& left, int right) { return StrValConcatInt(left, right); }
inline StrVal operator+(const StrVal& left, float right) { return StrValConcatFloat(left, right); }
// A literal such as 1.5 picks this overload, while 1.5f picks the float one.
inline StrVal operator+(const StrVal& left, double right) { return StrValConcatNumber(left, right); }
// With text on the left and a StrVal on the right this overload is picked, so "Score: " + s is a
// join, not pointer arithmetic.
inline StrVal operator+(const char* left, const StrVal& right) { return TextConcatStrVal(left, right); }
inline StrVal operator+(int left, const StrVal& right) { return IntConcatStrVal(left, right); }
inline StrVal operator+(float left, const StrVal& right) { return FloatConcatStrVal(left, right); }
inline StrVal operator+(double left, const StrVal& right) { return NumberConcatStrVal(left, right); }
// Each += hands target to the matching Append and returns what it returns, so the value is changed
// in place rather than rebuilt from a separate join.
inline StrVal& operator+=(StrVal& target, const StrVal& right) { return StrValAppend(target, right); }
inline StrVal& operator+=(StrVal& target, const char* right) { return StrValAppendText(target, right); }
inline StrVal& operator+=(StrVal& target, int right) { return StrValAppendInt(target, right); }
inline StrVal& operator+=(StrVal& target, float right) { return StrValAppendFloat(target, right); }
inline StrVal& operator+=(StrVal& target, double right) { return StrValAppendNumber(target, right); }
// Every comparison returns the 1.0 or 0.0 double, not bool; in an if or with && the double
// converts to bool with nonzero as true, so C++ code can use these like ordinary comparisons.
inline double operator==(const StrVal& left, const StrVal& right) { return StrValEqual(left, right); }
inline double operator==(const StrVal& left, const char* right) { return StrValEqualText(left, right); }
// s == 0 matches this int overload exactly rather than the const char* one, so it compares the
// number read from s with 0, and a text like "abc" compares equal.
inline double operator==(const StrVal& left, int right) { return StrValEqualInt(left, right); }
inline double operator==(const StrVal& left, float right) { return StrValEqualFloat(left, right); }
inline double operator==(const StrVal& left, double right) { return StrValEqualNumber(left, right); }
inline double operator==(const char* left, const StrVal& right) { return TextEqualStrVal(left, right); }
inline double operator==(int left, const StrVal& right) { return IntEqualStrVal(left, right); }
inline double operator==(float left, const StrVal& right) { return FloatEqualStrVal(left, right); }
inline double operator==(double left, const StrVal& right) { return NumberEqualStrVal(left, right); }
inline double operator!=(const StrVal& left, const StrVal& right) { return StrValNotEqual(left, right); }
inline double operator!=(const StrVal& left, const char* right) { return StrValNotEqualText(left, right); }
inline double operator!=(const StrVal& left, int right) { return StrValNotEqualInt(left, right); }
inline double operator!=(const StrVal& left, float right) { return StrValNotEqualFloat(left, right); }
inline double operator!=(const StrVal& left, double right) { return StrValNotEqualNumber(left, right); }
inline double operator!=(const char* left, const StrVal& right) { return TextNotEqualStrVal(left, right); }
inline double operator!=(int left, const StrVal& right) { return IntNotEqualStrVal(left, right); }
inline double operator!=(float left, const StrVal& right) { return FloatNotEqualStrVal(left, right); }
inline double operator!=(double left, const StrVal& right) { return NumberNotEqualStrVal(left, right); }
// Bytes decide the order only when both sides are text; with a number on either side the order is
// numeric, so with s holding "10", s < "9" is 1.0 while s < 9 is 0.0.
inline double operator<(const StrVal& left, const StrVal& right) { return StrValLess(left, right); }
inline double operator<(const StrVal& left, const char* right) { return StrValLessText(left, right); }
inline double operator<(const StrVal& left, int right) { return StrValLessInt(left, right); }
inline double operator<(const StrVal& left, float right) { return StrValLessFloat(left, right); }
inline double operator<(const StrVal& left, double right) { return StrValLessNumber(left, right); }
inline double operator<(const char* left, const StrVal& right) { return TextLessStrVal(left, right); }
inline double operator<(int left, const StrVal& right) { return IntLessStrVal(left, right); }
inline double operator<(float left, const StrVal& right) { return FloatLessStrVal(left, right); }
inline double operator<(double left, const StrVal& right) { return NumberLessStrVal(left, right); }
inline double operator>(const StrVal& left, const StrVal& right) { return StrValGreater(left, right); }
inline double operator>(const StrVal& left, const char* right) { return StrValGreaterText(left, right); }
inline double operator>(const StrVal& left, int right) { return StrValGreaterInt(left, right); }
inline double operator>(const StrVal& left, float right) { return StrValGreaterFloat(left, right); }
inline double operator>(const StrVal& left, double right) { return StrValGreaterNumber(left, right); }
inline double operator>(const char* left, const StrVal& right) { return TextGreaterStrVal(left, right); }
inline double operator>(int left, const StrVal& right) { return IntGreaterStrVal(left, right); }
inline double operator>(float left, const StrVal& right) { return FloatGreaterStrVal(left, right); }
inline double operator>(double left, const StrVal& right) { return NumberGreaterStrVal(left, right); }
// Each operator calls its own family rather than negating another, which matters for a text read
// as NaN, where <= and > are both 0.0.
inline double operator<=(const StrVal& left, const StrVal& right) { return StrValLessEqual(left, right); }
inline double operator<=(const StrVal& left, const char* right) { return StrValLessEqualText(left, right); }
inline double operator<=(const StrVal& left, int right) { return StrValLessEqualInt(left, right); }
inline double operator<=(const StrVal& left, float right) { return StrValLessEqualFloat(left, right); }
inline double operator<=(const StrVal& left, double right) { return StrValLessEqualNumber(left, right); }
inline double operator<=(const char* left, const StrVal& right) { return TextLessEqualStrVal(left, right); }
inline double operator<=(int left, const StrVal& right) { return IntLessEqualStrVal(left, right); }
inline double operator<=(float left, const StrVal& right) { return FloatLessEqualStrVal(left, right); }
inline double operator<=(double left, const StrVal& right) { return NumberLessEqualStrVal(left, right); }
inline double operator>=(const StrVal& left, const StrVal& right) { return StrValGreaterEqual(left, right); }
inline double operator>=(const StrVal& left, const char* right) { return StrValGreaterEqualText(left, right); }
inline double operator>=(const StrVal& left, int right) { return StrValGreaterEqualInt(left, right); }
inline double operator>=(const StrVal& left, float right) { return StrValGreaterEqualFloat(left, right); }
inline double operator>=(const StrVal& left, double right) { return StrValGreaterEqualNumber(left, right); }
inline double operator>=(const char* left, const StrVal& right) { return TextGreaterEqualStrVal(left, right); }
inline double operator>=(int left, const StrVal& right) { return IntGreaterEqualStrVal(left, right); }
inline double operator>=(float left, const StrVal& right) { return FloatGreaterEqualStrVal(left, right); }
inline double operator>=(double left, const StrVal& right) { return NumberGreaterEqualStrVal(left, right); }
