// The BASIC-facing commands of the drawing effects: the cel ramp.
#pragma once

#include "runtime/valarray.h"

// The first dimension's values as brightness steps: each x becomes the low 8
// bits of x * 255 truncated to a 16-bit integer (0.5 gives 127, 1.5 gives 126).
// An empty array ends the program with run-time error 9.
void LoadCelRamp(ValArray& values);
