// The BASIC text functions over StrVal: length, substring, search, replace,
// character codes, hexadecimal bytes, fixed-point formatting and splitting.
// Positions count from 0; numbers come and go as doubles.
#pragma once

#include <cstdint>

#include "runtime/strarray.h"
#include "runtime/strval.h"

double GetTextLength(const StrVal& text);
// At most count characters from position start; the empty text when the
// range starts outside the text or is empty.
StrVal SubText(const StrVal& text, double start, double count);
// Position of the first occurrence, or -1; an empty search is found at 0.
double FindText(const StrVal& text, const StrVal& search);
double FindText(const StrVal& text, const char* search);
double FindText(const char* text, const StrVal& search);
double FindText(const char* text, const char* search);
// Every occurrence replaced, scanning on behind each replacement; all three
// texts count with their full length, zero bytes included.
StrVal ReplaceText(const StrVal& text, const StrVal& search, const StrVal& replacement);
double CharCode(const StrVal& text);
// The character with the code's low 8 bits; code 0 (or 256, ...) gives "".
StrVal CharFromCode(double code);
StrVal BytesToHex(const uint8_t* bytes, int count);
// The value printed with "%<width>.<decimals>f". The text is at most 511
// characters; decimals below 0 count as 0; width and decimals beyond 1024
// count as 1024 (such texts are cut at 511 characters anyway).
StrVal FormatNumber(double width, double decimals, double value);
// Fields are maximal runs of characters not in delimiters; returns the count
// and leaves the fields in out (one dimension).
double SplitText(const StrVal& text, StrArray& out, const StrVal& delimiters);
// Position of the first character of text that is in set, or -1.
int FindFirstInSet(const char* text, const char* set);
// Position of the first character of text that is not in set; the end of the
// text when every character is in it.
int FindFirstNotInSet(const char* text, const char* set);
