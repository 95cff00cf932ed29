// Parsing of the calibration file and the raw-to-screen map.
#include "handheld/device/touch_calibration.h"

#include <climits>
#include <cstdlib>
#include <string>

namespace {

// Only space, tab, newline and carriage return separate fields; other control characters stay
// inside a field.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A field read as a decimal integer: its leading number, 0 when it has none,
// held to the 32-bit range.
int32_t FieldValue(const std::string& field) {
    // strtoll stops at the first non-digit, so "12ab" reads 12 and "x" reads 0; a number beyond
    // long long saturates there before the clamp below.
    const long long value = std::strtoll(field.c_str(), nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace

int ParseTouchCalibration(const char* text, size_t length, TouchCalibration& calibration) {
    int32_t* fields[] = {&calibration.a, &calibration.b, &calibration.c, &calibration.d,
                         &calibration.e, &calibration.f, &calibration.s};
    constexpr int kFieldCount = 7;
    int count = 0;
    size_t i = 0;
    // Stops at seven fields, at length, or at a NUL, whichever comes first; "1 2 3" sets a, b and
    // c and answers 3.
    while (count < kFieldCount && i < length && text[i] != 0) {
        if (IsBlank(text[i])) {
            ++i;
            continue;
        }
        std::string field;
        while (i < length && text[i] != 0 && !IsBlank(text[i])) field += text[i++];
        *fields[count++] = FieldValue(field);
    }
    return count;
}

int64_t TouchScreenX(const TouchCalibration& calibration, uint16_t rawX) {
    // With the default values, raw x 1000 gives (6,203,000 - 1,501,397) >> 16 = 4,701,603 >> 16 =
    // 71.
    return (static_cast<int64_t>(calibration.a) * rawX + calibration.c) >> 16;
}

int64_t TouchScreenY(const TouchCalibration& calibration, uint16_t rawY) {
    // With the default values, raw y 1000 gives (-4,200,000 + 16,132,680) >> 16 = 182.
    return (static_cast<int64_t>(calibration.e) * rawY + calibration.f) >> 16;
}

int64_t TouchAverage(int64_t sum, int count) {
    if (count <= 0) return 0;
    // Count 0 or below answers 0 instead of dividing; sum 300 over 4 gives 19,660,800 / 4 =
    // 4,915,200, then >> 16 = 75.
    return (sum * 65536) / count >> 16;
}
