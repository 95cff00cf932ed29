// The renderer the 2D command layer is compiled against in the desktop
// program (the handheld program supplies its own renderer.h), with the few
// ways each program's commands differ.
#pragma once
#include "media/desktop/opengl_rainbows.h"

// A sprite whose file name does not resolve just answers 0.
constexpr bool kReportUnresolvedSprite = false;
