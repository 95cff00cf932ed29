// The run-time services the handheld program implements itself: its number
// formatter, its time-of-day clock arithmetic and sleep, debug output, shell
// commands and the file-name prompt. InstallHandheldServices puts the ones
// the shared runtime calls in place of the desktop program's.
#pragma once
#include "runtime/strval.h"

// Writes value with `digits` (1..17) significant digits in the "%#g" form,
// chosen by the rounded value (a carry into a new power of ten keeps all
// digits - 1 decimals), without the "0" before a leading "." and, in fixed
// form, without trailing zeros and a final "."; buffer needs 32 bytes.
// Returns buffer.
char* FormatSignificantDigits(double value, int digits, char* buffer);

// Milliseconds from a time-of-day stamp to now, as (s - s0) * 1000 +
// (u - u0) / 1000; the renderer's clock counts from its start stamp.
double MillisecondsSince(long startSeconds, long startMicroseconds);
// One sleep of ms milliseconds.
void NanoSleepMs(unsigned ms);

// The text on standard output as it is: no prefix, no line end.
void HandheldDebugPrint(const StrVal& text);
// Runs the command through the device's shell, in the background (" &"
// appended) when wait is 0; *result gets the shell's status. Answers 1.
double HandheldRunExternalProgram(const StrVal& command, double wait, double show, double* result);
// "File:" edited by the line input at (0, 100); the arguments are not used.
StrVal HandheldRequestFileName(double openFlag, const StrVal& filter);

// The line input the file-name prompt runs (the input commands' InputLine).
using LineInputFunction = void (*)(StrVal& text, double x, double y);
// Installs the formatter, debug output, shell command and prompt above into
// the runtime; lineInput may be null (the prompt then answers "File:").
void InstallHandheldServices(LineInputFunction lineInput);
