// Commands the game calls whose own layers are still on their way to the
// main line; their signatures are the command layers'. Removed as they land.
#pragma once

#include "runtime/strval.h"

void SetAlphaMode(double alpha);
void CrossfadeBackground(StrVal& file);
void DrawSprite(double sprite, double x, double y);
void ZoomSprite(double sprite, double x, double y, double factorX, double factorY);
void GrabSprite(double sprite, double x, double y, double width, double height);
void Loadbmp(StrVal& file);
double LOADSPRITE(StrVal& file, double sprite);
void DrawLine(double x1, double y1, double x2, double y2, double color);
void DrawRect(double x, double y, double width, double height, double color);
void GetSpriteSize(double sprite, double& width, double& height);
void SetViewport(double x, double y, double width, double height);

