// What line input draws: the screen grabbed into picture layer 3 as its
// backdrop, and the edited text over it with the current font.
#pragma once

#include "runtime/strval.h"

void GrabLineInputBackdrop();
void DrawLineInputBackdrop();
void DrawLineInputText(const StrVal& text, float x, float y);
void FreeLineInputBackdrop();
