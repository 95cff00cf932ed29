// Text commands: substring, search, replace, codes, hex, format and split.
#include "runtime/text_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/grow_array.h"

namespace {

double FindIn(const char* text, const char* search) {
    text = text ? text : "";
    const char* found = std::strstr(text, search ? search : "");
    return found ? static_cast<double>(found - text) : -1.0;
}

bool InsideBlock(const StrArray& array, const StrVal& s) {
    return array.data != nullptr && &s >= array.data && &s < array.data + array.capacity;
}

}  // namespace

double GetTextLength(const StrVal& text) { return text.length; }

StrVal SubText(const StrVal& text, double start, double count) {
    double length = text.length;
    if (std::trunc(start + count) > length) count = length - start;
    // A NaN in either argument fails every test below and gives "" too.
    if (!(count > 0) || !(start <= length) || !(start >= 0)) return StrVal();
    int32_t from = DoubleToInt(start);
    int32_t n = std::max(0, std::min(DoubleToInt(count), text.length - from));
    StrVal result;
    char* out = StrValBuffer(result, n);
    std::memcpy(out, StrValCStr(text) + from, static_cast<size_t>(n));
    out[n] = 0;
    StrValRecount(result);
    return result;
}

double FindText(const StrVal& text, const StrVal& search) { return FindIn(StrValCStr(text), StrValCStr(search)); }
double FindText(const StrVal& text, const char* search) { return FindIn(StrValCStr(text), search); }
double FindText(const char* text, const StrVal& search) { return FindIn(text, StrValCStr(search)); }
double FindText(const char* text, const char* search) { return FindIn(text, search); }

StrVal ReplaceText(const StrVal& text, const StrVal& search, const StrVal& replacement) {
    // Texts are byte strings, zero bytes included: the whole search is found
    // in the whole text and the whole replacement put in its place. One pass
    // over the text: an occurrence is searched only behind the last one
    // replaced, as in the text a replacement produced.
    const char* source = StrValCStr(text);
    const size_t length = static_cast<size_t>(std::max(text.length, 0));
    const char* searchText = StrValCStr(search);
    const size_t searchLength = static_cast<size_t>(std::max(search.length, 0));
    const char* replacementText = StrValCStr(replacement);
    const size_t replacementLength = static_cast<size_t>(std::max(replacement.length, 0));
    std::string out;
    size_t scan = 0;
    while (searchLength > 0 && scan < length) {
        const void* hit = memmem(source + scan, length - scan, searchText, searchLength);
        if (hit == nullptr) break;
        const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - source);
        out.append(source + scan, at - scan);
        out.append(replacementText, replacementLength);
        scan = at + searchLength;
    }
    out.append(source + scan, length - scan);
    // A text the engine cannot hold is an allocation failure.
    if (out.size() >= static_cast<size_t>(INT32_MAX)) FatalRuntimeError(kErrorArgument);
    StrVal result;
    char* buffer = StrValBuffer(result, static_cast<int>(out.size()));
    std::memcpy(buffer, out.data(), out.size());
    buffer[out.size()] = 0;
    result.length = static_cast<int32_t>(out.size());
    return result;
}

double CharCode(const StrVal& text) { return static_cast<unsigned char>(StrValCStr(text)[0]); }

StrVal CharFromCode(double code) {
    // Truncated to 16 bits: codes outside -32768..32767 (and NaN) are 0.
    int32_t value = (code > -32769.0 && code < 32768.0) ? DoubleToInt(code) : 0;
    const char text[2] = {static_cast<char>(value & 0xFF), 0};
    return StrVal(text);
}

StrVal BytesToHex(const uint8_t* bytes, int count) {
    static const char kDigits[] = "0123456789ABCDEF";
    StrVal result;
    if (count <= 0 || bytes == nullptr) return result;
    char* out = StrValBuffer(result, 2 * count);
    for (int i = 0; i < count; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    out[2 * count] = 0;
    StrValRecount(result);
    return result;
}

StrVal FormatNumber(double width, double decimals, double value) {
    constexpr int kLimit = 1024;
    int w = std::clamp(DoubleToInt(width), -kLimit, kLimit);
    int d = std::clamp(DoubleToInt(decimals), 0, kLimit);
    StrVal result;
    char* out = StrValBuffer(result, 256);  // a 512-byte buffer
    // snprintf is bounded by the buffer: longer texts are cut, never overrun.
    std::snprintf(out, result.capacity, "%*.*f", w, d, value);
    StrValRecount(result);
    return result;
}

int FindFirstInSet(const char* text, const char* set) {
    text = text ? text : "";
    size_t n = std::strcspn(text, set ? set : "");
    return text[n] != 0 ? static_cast<int>(n) : -1;
}

int FindFirstNotInSet(const char* text, const char* set) {
    return static_cast<int>(std::strspn(text ? text : "", set ? set : ""));
}

double SplitText(const StrVal& text, StrArray& out, const StrVal& delimiters) {
    // The arguments may be elements of out, which the first DIM empties.
    StrVal textCopy, setCopy;
    const StrVal* source = &text;
    const StrVal* set = &delimiters;
    if (InsideBlock(out, text)) source = &(textCopy = text);
    if (InsideBlock(out, delimiters)) set = &(setCopy = delimiters);

    StrArrayDim(out, 0, 0, 0, 0);
    GrowArray<StrVal> fields(128, 512);
    const char* p = StrValCStr(*source);
    const char* delimiterText = StrValCStr(*set);
    for (;;) {
        p += FindFirstNotInSet(p, delimiterText);
        if (*p == 0) break;
        int end = FindFirstInSet(p, delimiterText);
        int n = end < 0 ? static_cast<int>(std::strlen(p)) : end;
        StrVal field;
        char* buffer = StrValBuffer(field, n);
        std::memcpy(buffer, p, static_cast<size_t>(n));
        buffer[n] = 0;
        StrValRecount(field);
        fields.Append(std::move(field));
        p += n;
    }
    StrArrayDim(out, fields.Count(), 0, 0, 0);
    for (int32_t i = 0; i < fields.Count(); ++i) *StrArrayElement(out, i) = std::move(fields[i]);
    return fields.Count();
}
