// The touch screen's calibration: seven numbers a, b, c, d, e, f, s as the
// calibration file "/etc/pointercal" holds them, and the map from raw touch
// readings to screen pixels (only a, c, e and f are used; the scale is fixed
// at 65536).
#pragma once

#include <cstddef>
#include <cstdint>

struct TouchCalibration {
    int32_t a = 6203, b = 0, c = -1501397;
    int32_t d = 0, e = -4200, f = 16132680;
    int32_t s = 65536;
};

// Reads up to seven blank-separated decimal fields from text (at most
// `length` bytes) into a, b, c, d, e, f, s in that order; fields the text
// lacks keep their values. Answers how many fields were read.
int ParseTouchCalibration(const char* text, size_t length, TouchCalibration& calibration);

// Screen x and y of one raw reading, before averaging: (a * raw x + c) >> 16
// and (e * raw y + f) >> 16, in 64 bits so file values cannot overflow.
int64_t TouchScreenX(const TouchCalibration& calibration, uint16_t rawX);
int64_t TouchScreenY(const TouchCalibration& calibration, uint16_t rawY);

// The average of n summed screen positions, rounded as the device does:
// ((sum * 65536) / n) >> 16.
int64_t TouchAverage(int64_t sum, int count);
