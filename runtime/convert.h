// Conversions of BASIC numbers (doubles) into the integers, flags and colours
// that commands need. Every double that becomes an index, slot, size, flag or
// coordinate goes through these, so NaN and out-of-range values are defined.
#pragma once

#include <cmath>
#include <cstdint>

// Truncates toward zero. NaN and values outside the int range give INT32_MIN,
// the "integer indefinite" the desktop program's processor produces, so such
// values keep failing range checks the way programs saw them fail.
inline int32_t DoubleToInt(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// As DoubleToInt, over the 64-bit range.
inline int64_t DoubleToInt64(double value) {
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<int64_t>(value);
}

// A flag is true when it is anything but exactly 0 (NaN counts as true).
inline bool DoubleToFlag(double value) { return !(value == 0.0); }

// Colours pass through a 64-bit integer whose low 32 bits go on.
inline uint32_t DoubleToColor(double value) {
    return static_cast<uint32_t>(static_cast<uint64_t>(DoubleToInt64(value)));
}

inline double FlagToDouble(bool flag) { return flag ? 1.0 : 0.0; }
