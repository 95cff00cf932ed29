// The handheld's own run-time services. The clock and sleeps go through the
// device seam, so the simulation may run them on virtual time.
#include "handheld/program/runtime_services.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/device/device_io.h"
#include "runtime/error_log.h"
#include "runtime/host_commands.h"

namespace {

LineInputFunction lineInputFunction = nullptr;

}  // namespace

namespace {

// The magnitude's significant digits, rounded to nearest, and the decimal
// exponent of the first one: the exponent form rounds once and carries a
// rounding into the exponent (9.9999999995e9 becomes 1.000000000e+10).
void RoundToDigits(double magnitude, int digits, std::string& mantissa, int& exponent) {
  char scientific[40] = {};
  std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, magnitude);
  const char* at = scientific;
  for (; *at != 0 && *at != 'e'; ++at)
    if (*at >= '0' && *at <= '9') mantissa += *at;
  exponent = *at == 'e' ? std::atoi(at + 1) : 0;
}

// The "%#g" form of the rounded digits: fixed with digits - 1 - X decimals
// when -4 <= X < digits, else one digit, ".", digits - 1 decimals and an
// exponent of at least two digits; the point and every zero are kept.
std::string KeptPointForm(const std::string& mantissa, int exponent) {
  const int digits = static_cast<int>(mantissa.size());
  std::string text;
  if (exponent >= 0 && exponent < digits) {
    text = mantissa.substr(0, static_cast<size_t>(exponent) + 1) + "." +
           mantissa.substr(static_cast<size_t>(exponent) + 1);
  } else if (exponent < 0 && exponent >= -4) {
    text = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + mantissa;
  } else {
    char power[16] = {};
    std::snprintf(power, sizeof power, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    text = mantissa.substr(0, 1) + "." + mantissa.substr(1) + power;
  }
  return text;
}

}  // namespace

char* FormatSignificantDigits(double value, int digits, char* buffer) {
  if (digits < 1) digits = 1;
  if (digits > 17) digits = 17;
  if (std::isnan(value)) {
    std::strcpy(buffer, "nan");
    return buffer;
  }
  if (std::isinf(value)) {
    std::strcpy(buffer, value < 0 ? "-inf" : "inf");
    return buffer;
  }
  // Negative zero would end as "-" below; it is written as zero.
  if (value == 0.0) value = 0.0;
  std::string mantissa;
  int exponent = 0;
  RoundToDigits(std::fabs(value), digits, mantissa, exponent);
  std::string body = KeptPointForm(mantissa, exponent);
  if (body.compare(0, 2, "0.") == 0) body.erase(0, 1);
  std::string text = (value < 0 ? "-" : "") + body;
  const size_t e = text.find('e');
  if (e == std::string::npos) {
    while (text.size() > 2 && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  } else if (e > 0 && text[e - 1] == '.') {
    text.erase(e - 1, 1);
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return buffer;
}

double MillisecondsSince(long startSeconds, long startMicroseconds) {
  long seconds = 0;
  long microseconds = 0;
  device::TimeOfDay(&seconds, &microseconds);
  return static_cast<double>(seconds - startSeconds) * 1000.0 +
         static_cast<double>(microseconds - startMicroseconds) / 1000.0;
}

void NanoSleepMs(unsigned ms) {
  device::SleepMicroseconds(static_cast<long>(ms / 1000) * 1000000L + static_cast<long>(ms % 1000) * 1000L);
}

void HandheldDebugPrint(const StrVal& text) { std::printf("%s", StrValCStr(text)); }

double HandheldRunExternalProgram(const StrVal& command, double wait, double, double* result) {
  // Switching to windowed mode and back only records the renderer's flag on
  // the handheld, so the flag is left as it is.
  std::string text = StrValCStr(command);
  if (wait == 0.0) text += " &";
  const int status = device::System(text.c_str());
  if (result) *result = static_cast<double>(status);
  return 1.0;
}

StrVal HandheldRequestFileName(double, const StrVal&) {
  StrVal text("File:");
  if (lineInputFunction) lineInputFunction(text, 0, 100);
  return text;
}

void InstallHandheldServices(LineInputFunction lineInput) {
  lineInputFunction = lineInput;
  SetSignificantDigitsFormatter(FormatSignificantDigits);
  SetDebugPrinter(HandheldDebugPrint);
  SetHostCommandOverrides(HandheldRunExternalProgram, HandheldRequestFileName);
}
