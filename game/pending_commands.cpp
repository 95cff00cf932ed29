// Weak stand-ins for the commands in pending_commands.h: they keep the
// program linking until the command layers land, and yield to them then.
#include "game/pending_commands.h"

#define PENDING __attribute__((weak))

PENDING void SetAlphaMode(double) {}
PENDING void CrossfadeBackground(StrVal&) {}
PENDING void DrawSprite(double, double, double) {}
PENDING void ZoomSprite(double, double, double, double, double) {}
PENDING void GrabSprite(double, double, double, double, double) {}
PENDING void Loadbmp(StrVal&) {}
PENDING double LOADSPRITE(StrVal&, double) { return 0; }
PENDING void DrawLine(double, double, double, double, double) {}
PENDING void DrawRect(double, double, double, double, double) {}
PENDING void GetSpriteSize(double, double& width, double& height) { width = height = 0; }
PENDING void SetViewport(double, double, double, double) {}
