// One frame of the playing field: the player's badge, the faces in
// perspective with the bobbing picks and the hover halo, the round marks and
// the key-mode crosshair; and the volume keys with their text bar.
#pragma once

#include "runtime/strval.h"
#include "runtime/valarray.h"

// Draws one board frame shifted right by offset; picture < 0 draws no badge.
double DrawBoard(ValArray& faces, ValArray& picks, double offset, double picture);
// White box at additive 0.5 with the face's columns 17..46 inside it.
double DrawFaceBadge(double picture, double x, double y);
double DrawCrosshair(double x, double y);
// Page Up / Page Down change the volume by 0.1, show the bar for one frame
// and wait (without frame steps) until both keys are up.
double HandleVolumeKeys(ValArray& faces, ValArray& picks);
// "[" + ten marks for the volume, "|" in the middle + "]".
StrVal VolumeBarText(double volume);
// How far a picked face rises: |sin(t·0.6 + (c + r)·35)| × amplitude, in degrees.
double BobHeight(double timeMs, double column, double row, double offset);
