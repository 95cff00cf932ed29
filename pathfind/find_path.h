// FindPath: the path command. Searches a two-dimensional number array of cell
// values (0 or less is a wall) with orthogonal steps and writes the path into
// a second array as n rows of (column, row), start first.
#pragma once

#include "runtime/valarray.h"

// Returns the number of cells on the path, or 0. On a failed set-up the
// result array is left as it was; when no path exists it is emptied.
double FindPath(const ValArray& cost, ValArray& result, double weight, double x1, double y1, double x2,
                double y2);
