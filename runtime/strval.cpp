// StrVal storage, growth and the engine's number<->text rules.
#include "runtime/strval.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Values that never held text point here. It is never written or freed.
char sharedEmptyText[1] = {0};
// StrValCStr returns this for every value whose length is 0, whatever its buffer holds, so its
// result is never null.
const char separateEmptyText[1] = {0};

// A buffer may be resized or freed only when it is owned, meaning it is neither null (a destroyed
// value) nor the shared empty text of a pristine value.
bool OwnsBuffer(const StrVal& s) { return s.buffer != nullptr && s.buffer != sharedEmptyText; }

// Copies up to length bytes from src, stopping at a zero byte and filling the
// rest with zeros, then terminates.
void CopyText(StrVal& dst, const char* src, int length) {
    // Reserve keeps capacity above length, so the terminator at index length always fits; for
    // example, length 600 gives a 1024-byte buffer.
    StrValReserve(dst, length);
    int i = 0;
    for (; i < length && src[i] != 0; ++i) dst.buffer[i] = src[i];
    // Because of the zero fill, a short source such as "ab" copied with length 4 still records
    // length 4, holding 'a', 'b', two zeros and the terminator.
    for (; i <= length; ++i) dst.buffer[i] = 0;
    dst.length = length;
}

void AssignNumberText(StrVal& s, double value) {
    // Reserving 64 gives a buffer of at least 512 bytes, which is more than the 32 bytes
    // FormatNumber needs.
    StrValReserve(s, 64);
    s.length = FormatNumber(value, s.buffer);
}

void AssignIntText(StrVal& s, int value) {
    StrValReserve(s, 64);
    // The bound of 64 fits the decimal text of any int, and snprintf's return value is the text
    // length; for example, -42 gives 3.
    s.length = std::snprintf(s.buffer, 64, "%d", value);
}

}  // namespace

// Pristine values share one static byte with capacity 0, so an empty StrVal allocates nothing
// until its first Reserve.
StrVal::StrVal() : buffer(sharedEmptyText), capacity(0), length(0) {}

StrVal::StrVal(const char* text) : StrVal() {
    int n = text ? static_cast<int>(std::strlen(text)) : 0;
    CopyText(*this, text ? text : "", n);
}

StrVal::StrVal(const StrVal& other) : StrVal() {
    CopyText(*this, StrValCStr(other), other.length);
}

StrVal::StrVal(StrVal&& other) noexcept
    : buffer(other.buffer), capacity(other.capacity), length(other.length) {
    other.buffer = sharedEmptyText;
    other.capacity = 0;
    other.length = 0;
}

StrVal::StrVal(int value) : StrVal() { AssignIntText(*this, value); }
StrVal::StrVal(double value) : StrVal() { AssignNumberText(*this, value); }
StrVal::StrVal(float value) : StrVal() { AssignNumberText(*this, static_cast<double>(value)); }

StrVal::~StrVal() { StrValDestroy(*this); }

// CopyText reuses this buffer when its capacity already exceeds other's length, so copying into a
// value that has already grown does not allocate.
StrVal& StrVal::operator=(const StrVal& other) {
    if (this != &other) CopyText(*this, StrValCStr(other), other.length);
    return *this;
}

StrVal& StrVal::operator=(StrVal&& other) noexcept {
    if (this != &other) {
        // The owned buffer is released before other's buffer is taken over, and other is then left
        // pristine so its destructor frees nothing.
        StrValDestroy(*this);
        buffer = other.buffer;
        capacity = other.capacity;
        length = other.length;
        other.buffer = sharedEmptyText;
        other.capacity = 0;
        other.length = 0;
    }
    return *this;
}

StrVal& StrVal::operator=(const char* text) {
    int n = text ? static_cast<int>(std::strlen(text)) : 0;
    // Without this copy, CopyText could reserve a larger buffer and delete the one that text
    // points into before reading it.
    if (text && OwnsBuffer(*this) && text >= buffer && text < buffer + capacity) {
        // Assigning a part of our own text: copy it out first.
        StrVal copy(text);
        return *this = copy;
    }
    CopyText(*this, text ? text : "", n);
    return *this;
}

StrVal& StrVal::operator=(int value) { AssignIntText(*this, value); return *this; }
StrVal& StrVal::operator=(double value) { AssignNumberText(*this, value); return *this; }
StrVal& StrVal::operator=(float value) { AssignNumberText(*this, static_cast<double>(value)); return *this; }

void StrValReserve(StrVal& s, int n) {
    // A negative n counts as 0, so even a request for -1 on a pristine value allocates 512 bytes;
    // a value with capacity 512 grows at n = 512 but not at n = 511.
    if (n < 0) n = 0;
    if (s.capacity > static_cast<uint32_t>(n)) return;
    uint32_t newCapacity = (static_cast<uint32_t>(n) & ~511u) + 512u;
    char* fresh = new char[newCapacity];
    if (OwnsBuffer(s)) {
        // The old buffer is smaller than the new one and holds its text with
        // the terminator: copying all of it keeps both.
        std::memcpy(fresh, s.buffer, s.capacity);
        // Bytes past the old capacity are uninitialised, so the last byte is zeroed to keep a zero
        // inside the block.
        fresh[newCapacity - 1] = 0;
        delete[] s.buffer;
    } else {
        fresh[0] = 0;
    }
    s.buffer = fresh;
    s.capacity = newCapacity;
}

void StrValDestroy(StrVal& s) {
    if (OwnsBuffer(s)) delete[] s.buffer;
    // A null buffer marks a destroyed value; StrValCStr, StrValRecount and StrValReserve all
    // accept that state.
    s.buffer = nullptr;
    s.capacity = 0;
    s.length = 0;
}

const char* StrValCStr(const StrVal& s) {
    // Text is read by length, so bytes written through StrValBuffer stay invisible here until
    // StrValRecount sets the length.
    if (s.length == 0 || s.buffer == nullptr) return separateEmptyText;
    return s.buffer;
}

int StrValLength(const StrVal& s) { return s.length; }

char* StrValBuffer(StrVal& s, int n) {
    StrValReserve(s, n);
    return s.buffer;
}

void StrValRecount(StrVal& s) {
    if (s.buffer == nullptr || s.buffer[0] == 0) {
        s.length = 0;
        return;
    }
    // The scan is bounded by capacity, so a buffer without a zero byte gets length capacity and
    // the scan does not run past the block.
    uint32_t n = 0;
    while (n < s.capacity && s.buffer[n] != 0) ++n;
    s.length = static_cast<int32_t>(n);
}

int StrValCharAt(const StrVal& s, int position) {
    // An empty value returns 0 without touching its buffer, which may be null or shared; otherwise
    // the caller must keep position within capacity.
    if (s.length == 0) return 0;
    return static_cast<unsigned char>(s.buffer[position]);
}

void StrValSetChar(StrVal& s, int position, int code) {
    // Only the low byte is stored; for example, 321 writes 65 ('A'). The length field stays as it
    // was.
    s.buffer[position] = static_cast<char>(code & 0xFF);
}

void StrValTruncate(StrVal& s, int position) {
    // Recounting afterwards, rather than setting length to position, keeps length at the first
    // zero byte, which may lie before position.
    s.buffer[position] = 0;
    StrValRecount(s);
}

void StrValTrimControl(StrVal& s) {
    // Trailing bytes below 32 are cleared one at a time, so "ab\r\n" becomes "ab" with length 2.
    while (s.length > 0 && static_cast<unsigned char>(s.buffer[s.length - 1]) < 32) {
        s.buffer[s.length - 1] = 0;
        --s.length;
    }
}

StrVal StrValToLower(const StrVal& s) {
    StrVal out(s);
    for (int i = 0; i < out.length; ++i)
        if (out.buffer[i] >= 'A' && out.buffer[i] <= 'Z') out.buffer[i] += 'a' - 'A';
    return out;
}

StrVal StrValToUpper(const StrVal& s) {
    StrVal out(s);
    for (int i = 0; i < out.length; ++i)
        if (out.buffer[i] >= 'a' && out.buffer[i] <= 'z') out.buffer[i] -= 'a' - 'A';
    return out;
}

double StrValToNumber(const StrVal& s) { return ParseNumber(StrValCStr(s)); }

namespace {
// Null selects the built-in ten-digit rule, and this one setting applies to every number-to-text
// conversion.
SignificantDigitsFormatter installedFormatter = nullptr;
}  // namespace

void SetSignificantDigitsFormatter(SignificantDigitsFormatter formatter) { installedFormatter = formatter; }

int FormatNumber(double value, char* out) {
    if (installedFormatter) {
        // The installed formatter is always asked for 10 significant digits, and its text then
        // gets the same ".0" and final "." cleanup as the built-in path.
        installedFormatter(value, 10, out);
        int length = static_cast<int>(std::strlen(out));
        if (std::strcmp(out, ".0") == 0) {
            out[0] = '0';
            out[1] = 0;
            return 1;
        }
        if (length > 0 && out[length - 1] == '.') out[--length] = 0;
        return length;
    }
    if (std::isnan(value)) return std::snprintf(out, 32, "nan");
    if (std::isinf(value)) return std::snprintf(out, 32, value < 0 ? "-inf" : "inf");
    if (value == 0.0) return std::snprintf(out, 32, "0");

    // glibc prints the exact binary value to 70 significant digits, so the
    // digits after the tenth decide the rounding without printf rounding it.
    char exact[96];
    // The output is one digit, ".", 69 more digits and the exponent, so exact[0] and exact[2..11]
    // are the first eleven significant digits.
    std::snprintf(exact, sizeof exact, "%.69e", std::fabs(value));
    char digits[12];
    digits[0] = exact[0];
    std::memcpy(digits + 1, exact + 2, 10);  // skip the "."
    // For example, 123.456 gives the digits "12345600000" and exponent 2.
    int exponent = std::atoi(std::strchr(exact, 'e') + 1);

    // Ten digits kept; a first dropped digit of 5 or more rounds away from zero.
    bool roundUp = digits[10] >= '5';
    // Trailing 9s become 0 and the next digit goes up by one; for 9999999999.5 all ten digits are
    // 9, so they become 1000000000 and the exponent rises from 9 to 10.
    if (roundUp) {
        int i = 9;
        while (i >= 0 && digits[i] == '9') digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            digits[0] = '1';
            ++exponent;
        }
    }

    char* p = out;
    if (value < 0) *p++ = '-';
    // Exponents from -1 through 9 print in fixed form, such as 0.5 as "0.5"; any other exponent
    // uses the mantissa-and-exponent form.
    if (exponent >= -1 && exponent <= 9) {
        if (exponent < 0) {
            *p++ = '0';
            *p++ = '.';
            for (int i = 0; i < 10; ++i) *p++ = digits[i];
        } else {
            for (int i = 0; i <= exponent; ++i) *p++ = digits[i];
            *p++ = '.';
            for (int i = exponent + 1; i < 10; ++i) *p++ = digits[i];
        }
        while (p[-1] == '0') --p;  // trailing fraction zeros; the "." stops it
    } else {
        *p++ = digits[0];
        *p++ = '.';
        for (int i = 1; i < 10; ++i) *p++ = digits[i];
        while (p[-1] == '0') --p;
        // The exponent always carries a sign and at least three digits; for example, 0.05 becomes
        // "5.e-002".
        p += std::sprintf(p, "e%c%03d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    }
    *p = 0;

    int length = static_cast<int>(p - out);
    if (std::strcmp(out, ".0") == 0) {
        out[0] = '0';
        out[1] = 0;
        return 1;
    }
    // For example, 100 is "100." after the zero trim stops at the ".", and this line drops the dot
    // to give "100".
    if (length > 0 && out[length - 1] == '.') out[--length] = 0;
    return length;
}

double ParseNumber(const char* text) {
    if (text == nullptr) return 0.0;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const char* start = p;
    bool negative = false;
    // The sign is consumed here and applied at the end, so from_chars, which rejects a leading
    // "+", sees only the digits.
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    const char* mantissa = p;
    int digitCount = 0;
    while (*p >= '0' && *p <= '9') { ++p; ++digitCount; }
    if (*p == '.') {
        ++p;
        while (*p >= '0' && *p <= '9') { ++p; ++digitCount; }
    }
    // Text with no digit before any exponent, such as "", ".", "e5" or "abc", reads as 0.
    if (digitCount == 0) return 0.0;
    const char* end = p;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-') ++q;
        // An exponent counts only when at least one digit follows it, so "1e" and "1e+" both read
        // as 1.
        if (*q >= '0' && *q <= '9') {
            while (*q >= '0' && *q <= '9') ++q;
            end = q;
        }
    }
    (void)start;
    double result = 0.0;
    // from_chars is locale-independent and rounds correctly; overflow gives
    // result_out_of_range, which atof reports as infinity or zero.
    auto [ptr, ec] = std::from_chars(mantissa, end, result, std::chars_format::general);
    (void)ptr;
    // The standard leaves result unmodified on result_out_of_range, so it is set here: "1e400"
    // gives infinity and "1e-400" gives 0, before the sign is applied.
    if (ec == std::errc::result_out_of_range) {
        // Decide between overflow and underflow by the exponent's sign.
        const char* e = mantissa;
        while (e < end && *e != 'e' && *e != 'E') ++e;
        bool tiny = e < end && e[1] == '-';
        result = tiny ? 0.0 : HUGE_VAL;
    }
    return negative ? -result : result;
}
