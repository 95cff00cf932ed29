// StrVal: the engine's one string value, with its growth rule and the
// number<->text conversions every command uses. Operator families live in
// strval_ops.h, text commands in text_commands.h.
#pragma once

#include <cstdint>

class StrVal {
public:
    StrVal();                          // pristine: the shared empty text
    StrVal(const char* text);          // a null text counts as empty
    StrVal(const StrVal& other);
    StrVal(StrVal&& other) noexcept;   // takes the buffer over; the source becomes pristine
    explicit StrVal(int value);
    explicit StrVal(double value);
    explicit StrVal(float value);      // widened to double first
    ~StrVal();

    StrVal& operator=(const StrVal& other);
    StrVal& operator=(StrVal&& other) noexcept;
    StrVal& operator=(const char* text);
    StrVal& operator=(int value);
    StrVal& operator=(double value);
    StrVal& operator=(float value);

    // Raw fields, in the engine's order. Prefer the functions below.
    char* buffer;
    uint32_t capacity;
    int32_t length;
};

// Growth: when capacity <= n the capacity becomes (n & ~511) + 512.
void StrValReserve(StrVal& s, int n);
void StrValDestroy(StrVal& s);

const char* StrValCStr(const StrVal& s);   // never null
int StrValLength(const StrVal& s);
char* StrValBuffer(StrVal& s, int n);      // reserve n; caller then calls StrValRecount
void StrValRecount(StrVal& s);
int StrValCharAt(const StrVal& s, int position);
void StrValSetChar(StrVal& s, int position, int code);
void StrValTruncate(StrVal& s, int position);
void StrValTrimControl(StrVal& s);
StrVal StrValToLower(const StrVal& s);
StrVal StrValToUpper(const StrVal& s);
double StrValToNumber(const StrVal& s);

// The number-to-text rule (ten significant digits, "_gcvt" form, trailing
// "." removed). out must hold at least 32 bytes; returns the text length.
int FormatNumber(double value, char* out);
// A program whose formatter differs (the handheld's "%#g" form) installs it:
// it writes value with `digits` significant digits into out (at least 32
// bytes) and returns out; FormatNumber then turns ".0" into "0" and drops a
// final ".". Null restores the rule above.
using SignificantDigitsFormatter = char* (*)(double value, int digits, char* out);
void SetSignificantDigitsFormatter(SignificantDigitsFormatter formatter);
// The text-to-number rule: the longest decimal prefix, as atof reads it,
// independent of the C locale. Hex, "inf" and "nan" read as 0.
double ParseNumber(const char* text);
