// One turn's field: which face sits in which cell, where each cell lies on
// the 320 x 240 screen, building a field for a difficulty, the cursor (mouse
// or keys), the cell a click hits and the test for a complete pick.
#pragma once

#include "runtime/valarray.h"

// Builds a new field: 5 x 3 for difficulty 0, else 9 x 4; one face on three
// cells, every pick cleared, hidden cells -1. Returns 0.
double BuildField(ValArray& faces, ValArray& picks, double difficulty);
// The left edge of a cell's picture; reads only the grid's dimension sizes.
double CellScreenX(const ValArray& faces, double column, double row);
// The top edge of a row's pictures: 30r + 92.
double RowScreenY(double row);
// True when a cell at that x lies (partly) off the screen and stays empty.
bool CellHidden(double x);
// The visible cell whose pick centre lies nearest and within 32 pixels of
// (x, y), as column + row x columns; -1 when there is none.
double FindNearestCell(ValArray& faces, double x, double y);
// 1 when every picked cell shows the same face and at least three are picked.
double CheckPick(ValArray& faces, ValArray& picks);
// The cursor: the clamped mouse and its buttons, or in key-cursor mode the
// cursor moved by the direction keys (when move is set) and the action keys.
double ReadCursor(double& x, double& y, double& action, double& second, double move);
// Sets every element of a two-dimensional array.
void FillArray2D(ValArray& grid, double value);
