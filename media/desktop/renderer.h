// The renderer the 2D command layer is compiled against in the desktop
// program (the handheld program supplies its own renderer.h).
#pragma once
#include "media/desktop/opengl_rainbows.h"
