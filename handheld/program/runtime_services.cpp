// The handheld's own run-time services. The clock and sleeps go through the
// device seam, so the simulation may run them on virtual time.
#include "handheld/program/runtime_services.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/device/device_io.h"
#include "runtime/error_log.h"
#include "runtime/host_commands.h"

namespace {

LineInputFunction lineInputFunction = nullptr;

}  // namespace

char* FormatSignificantDigits(double value, int digits, char* buffer) {
  if (digits < 1) digits = 1;
  if (digits > 17) digits = 17;
  if (std::isnan(value)) {
    std::strcpy(buffer, "nan");
    return buffer;
  }
  // Negative zero would end as "-" below; it is written as zero.
  if (value == 0.0) value = 0.0;
  char text[48] = {};
  std::snprintf(text, sizeof text, "%-#.*g", digits, value);
  char* body = text + (text[0] == '-' ? 1 : 0);
  if (body[0] == '0' && body[1] == '.') std::memmove(body, body + 1, std::strlen(body));
  char* exponent = std::strchr(text, 'e');
  size_t length = std::strlen(text);
  if (!exponent) {
    while (length > 2 && text[length - 1] == '0') text[--length] = 0;
    if (length > 0 && text[length - 1] == '.') text[--length] = 0;
  } else if (exponent > text && exponent[-1] == '.') {
    std::memmove(exponent - 1, exponent, std::strlen(exponent) + 1);
  }
  std::memcpy(buffer, text, std::strlen(text) + 1);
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
