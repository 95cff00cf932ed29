// The renderer the 2D command layer is compiled against in the handheld
// program, with the few ways the handheld's commands differ.
#pragma once
#include "handheld/renderer/opengl_rainbows.h"

// A sprite whose file name does not resolve is reported on standard output.
constexpr bool kReportUnresolvedSprite = true;
