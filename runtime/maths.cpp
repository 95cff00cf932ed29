// Maths commands over the standard maths library; angles in degrees.
#include "runtime/maths.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "runtime/convert.h"
#include "runtime/strval.h"

namespace {
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerRadian = 57.29577951308232;
}  // namespace

// The constant converts degrees to radians before the library call, so SinDeg(30) works on about
// 0.5236 radians and gives about 0.5.
double SinDeg(double degrees) { return std::sin(degrees * kRadiansPerDegree); }
double CosDeg(double degrees) { return std::cos(degrees * kRadiansPerDegree); }
double TanDeg(double degrees) { return std::tan(degrees * kRadiansPerDegree); }
double ATan2Deg(double y, double x) { return std::atan2(y, x) * kDegreesPerRadian; }

double ASinDeg(double x) {
    // Inputs at or past the ends of the domain return the end angle directly, so ASinDeg(1.5)
    // gives 90 rather than the NaN that asin gives.
    if (x >= 1) return 90;
    if (x <= -1) return -90;
    return std::asin(x) * kDegreesPerRadian;
}

double ACosDeg(double x) {
    // ACosDeg(2) gives 0 and ACosDeg(-3) gives 180 for the same reason.
    if (x >= 1) return 0;
    if (x <= -1) return 180;
    return std::acos(x) * kDegreesPerRadian;
}

double Power(double base, double exponent) { return std::pow(base, exponent); }

double IntMod(double a, double b) {
    int32_t divisor = DoubleToInt(b);
    // A divisor that converts to 0 returns 0 instead of dividing. The % result takes the
    // dividend's sign, so IntMod(-7, 3) gives -1.
    if (divisor == 0) return 0;
    // In 64 bits, so that INT_MIN by -1 gives 0 instead of trapping.
    return static_cast<double>(static_cast<int64_t>(DoubleToInt(a)) % divisor);
}

double FloatMod(double a, double b) {
    // A zero divisor returns 0 rather than fmod's NaN; fmod keeps the sign of a, so FloatMod(-7.5,
    // 2) gives -1.5.
    if (b == 0) return 0;
    return std::fmod(a, b);
}

double SquareRoot(double x) { return std::sqrt(x); }

double AbsValue(double x) { return x < 0 ? -x : x; }

double NumberTextLength(double x) {
    char text[64];
    return FormatNumber(x, text);
}

double BoxesOverlap(double x1, double y1, double w1, double h1, double x2, double y2, double w2, double h2) {
    // Negative sizes extend the box the other way; edges that touch overlap.
    auto rangesMeet = [](double p1, double s1, double p2, double s2) {
        // Each range runs from the lower to the higher end, so x1 = 10, w1 = -5 covers 5..10. It
        // meets a box at x2 = 10, w2 = 3, because the test uses <=.
        double low1 = std::min(p1, p1 + s1), high1 = std::max(p1, p1 + s1);
        double low2 = std::min(p2, p2 + s2), high2 = std::max(p2, p2 + s2);
        return low1 <= high2 && low2 <= high1;
    };
    return FlagToDouble(rangesMeet(x1, w1, x2, w2) && rangesMeet(y1, h1, y2, h2));
}
