// The BASIC-facing 2D commands: one plain function per command, converting
// doubles and texts and calling the one renderer in EngineState. Compiled
// into each program against that program's renderer. Sprite numbers outside
// 0..65535 and screen numbers outside 0..31 do nothing (results 0).
#pragma once

#include "runtime/strval.h"

// Background, alpha mode and screen.
void ClearBackground();
void SetAlphaMode(double alpha);
void CrossfadeBackground(StrVal& file);
void Loadbmp(StrVal& file);
void GrabBackground();
// The viewport command runs the viewport hook first, if one is installed:
// the desktop program installs one that ends the 3D shadow pass.
void SetViewport(double x, double y, double width, double height);
using ViewportHook = void (*)();
void SetViewportHook(ViewportHook hook);
void GetScreenSize(double& width, double& height);
double GetPixel(double x, double y);
void SaveScreen(const StrVal& file);

// Text and fonts.
void PrintText(StrVal& text, double x, double y);
void PrintNumber(double number, double x, double y);
void SetFont(double font);
void LoadFont(StrVal& file, double font);
void GetFontSize(double& width, double& height);
// The start-up screen of both programs: the built-in font, then
// "smalfont.bmp" over it where the game has one, and "Loading..." centred.
void PrintLoadingScreen();

// Sprites.
void SetColorKey(double color);
void SetSpriteSmoothing(double on);
double LOADSPRITE(StrVal& file, double sprite);
void LoadAnimSprite(const StrVal& file, double sprite, double frameWidth, double frameHeight);
double LoadBumpSprite(StrVal& file, double sprite);
double GetSpriteTexture(double sprite);
void GetSpriteSize(double sprite, double& width, double& height);
void SaveSprite(const StrVal& file, double sprite);
void GrabSprite(double sprite, double x, double y, double width, double height);
void DrawSprite(double sprite, double x, double y);
void StretchSprite(double sprite, double x, double y, double width, double height);
void ZoomSprite(double sprite, double x, double y, double factorX, double factorY);
void RotateSprite(double sprite, double x, double y, double angle);
void RotoZoomSprite(double sprite, double x, double y, double angle, double zoom);
void DrawAnimFrame(double sprite, double frame, double x, double y);
void RotoZoomAnimFrame(double sprite, double frame, double x, double y, double angle, double zoom);
void StretchAnimFrame(double sprite, double frame, double x, double y, double width, double height);
double SpriteCollision(double sprite1, double x1, double y1, double sprite2, double x2, double y2);
double AnimCollision(double sprite1, double frame1, double x1, double y1, double sprite2, double frame2, double x2,
                     double y2);

// Primitives and polygons.
void DrawLine(double x1, double y1, double x2, double y2, double color);
void DrawPixel(double x, double y, double color);
void DrawRect(double x, double y, double width, double height, double color);
void StartPolygon(double sprite);
void PolygonVertex(double x, double y, double u, double v, double color);
void EndPolygon();

// Offscreen screens: drawing into a sprite.
void CreateOffscreenScreen(double screen, double sprite, double width, double height);
void UseScreen(double screen);
