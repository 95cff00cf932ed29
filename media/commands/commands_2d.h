// The BASIC-facing 2D commands: one plain function per command, converting
// doubles and texts and calling the one renderer in EngineState. Compiled
// into each program against that program's renderer.
#pragma once

#include "runtime/strval.h"

void ClearBackground();
void LoadFont(StrVal& file, double font);
void GetFontSize(double& width, double& height);
void GetScreenSize(double& width, double& height);
void PrintText(StrVal& text, double x, double y);
