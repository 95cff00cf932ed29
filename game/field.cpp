// The field model: geometry, field building, nearest-cell search, the pick
// test and the cursor. All values are doubles; grid accesses are checked by
// ValArrayElement (error 9).
#include "game/field.h"

#include <cmath>
#include <initializer_list>

#include "game/game_state.h"
#include "media/commands/input_commands.h"
#include "runtime/convert.h"
#include "runtime/maths.h"
#include "runtime/random.h"

namespace {

// Converts double indices to int and returns a reference into the grid, so callers both read and
// assign cells through it.
double& Cell(ValArray& grid, double column, double row) {
    return *ValArrayElement(grid, DoubleToInt(column), DoubleToInt(row));
}

double Columns(const ValArray& grid) { return ValArrayDimSize(grid, 0); }
double Rows(const ValArray& grid) { return ValArrayDimSize(grid, 1); }

}  // namespace

// Worked for a 5×3 grid: cell (0, 0) gives (0-2)·576/5·2/5 + 128 + 6 = 41.84; in row 2, column 0
// gives -58.32 and column 4 gives 310.32, both hidden, which leaves 13 visible cells.
double CellScreenX(const ValArray& faces, double column, double row) {
    const double columns = Columns(faces);
    const double rows = Rows(faces);
    // Evaluated in this order so the positions come out exactly as tabled.
    return (column - std::trunc(columns * 0.5)) * 576 / columns * (row + 2) / 5 + 160 - 32 - (row - rows * 0.5) * 4;
}

// The picture's top edge; FindNearestCell adds 18 to this (r·30 + 110) and 32 to the x to aim at
// the face's middle.
double RowScreenY(double row) { return row * 30 + 110 - 18; }

bool CellHidden(double x) { return x < -16 || x > 272; }

double BuildField(ValArray& faces, ValArray& picks, double difficulty) {
    // Any non-zero difficulty gives the 9×4 grid; only 0 gives 5×3.
    const double columns = difficulty != 0 ? 9 : 5;
    const double rows = difficulty != 0 ? 4 : 3;
    ValArrayDim(faces, columns, rows);
    ValArrayDim(picks, columns, rows);

    const double base = RandomInt(62);
    double k = 0;
    for (double c = 0; c < columns; ++c) {
        for (double r = 0; r < rows; ++r) {
            Cell(picks, c, r) = 0;
            // A hidden cell holds -1 and does not advance k, so visible cells number on without
            // gaps.
            if (CellHidden(CellScreenX(faces, c, r))) {
                Cell(faces, c, r) = -1;
                continue;
            }
            k += difficulty == 2 ? 0.5 : 1;
            // On Easy the 13 visible cells take k = 1..13, thirteen consecutive values mod 13, so
            // every face appears once before the copies below.
            Cell(faces, c, r) = IntMod(k + base, difficulty == 0 ? 13 : 63);
        }
    }
    // Cell (0, 0) is visible in both sizes, so one face always sits three times.
    Cell(faces, 1, 0) = Cell(faces, 0, 0);
    // After these two copies one face sits exactly three times; on Easy two faces drop out,
    // leaving eleven distinct faces.
    Cell(faces, 2, 0) = Cell(faces, 0, 0);

    for (int i = 0; i < 1001; ++i) {
        const double ca = RandomInt(columns - 1);
        const double ra = RandomInt(rows - 1);
        const double cb = RandomInt(columns - 1);
        const double rb = RandomInt(rows - 1);
        double& a = Cell(faces, ca, ra);
        double& b = Cell(faces, cb, rb);
        // Only two visible cells are swapped, so hidden cells keep -1 and the count of each face,
        // the triple included, is unchanged.
        if (a >= 0 && b >= 0) {
            const double swap = a;
            a = b;
            b = swap;
        }
    }
    return 0;
}

double FindNearestCell(ValArray& faces, double x, double y) {
    const double columns = Columns(faces);
    const double rows = Rows(faces);
    // Squared distance 1024 means a 32 px radius: a point farther than that from every face centre
    // gives -1.
    double best = 1024;
    double result = -1;
    for (double c = 0; c < columns; ++c) {
        for (double r = rows - 1; r >= 0; --r) {
            if (Cell(faces, c, r) < 0) continue;
            const double dx = x - (CellScreenX(faces, c, r) + 32);
            const double dy = y - (r * 30 + 110);
            const double d = dx * dx + dy * dy;
            // Strict comparison keeps the first cell found on a tie; rows run bottom-up, so the
            // lower row wins. The index is c + r·columns: column 2, row 1 of 5×3 gives 7.
            if (best > d) {
                result = c + r * columns;
                best = d;
            }
        }
    }
    return result;
}

double CheckPick(ValArray& faces, ValArray& picks) {
    double count = 0;
    double face = -1;
    const double columns = Columns(faces);
    const double rows = Rows(faces);
    for (double r = 0; r < rows; ++r) {
        for (double c = 0; c < columns; ++c) {
            if (Cell(picks, c, r) == 0) continue;
            if (face == -1) face = Cell(faces, c, r);
            // The first mismatch ends the search with 0; no picked cells also gives 0, and four or
            // more alike still count as a pick.
            if (Cell(faces, c, r) != face) return 0;
            count += 1;
        }
    }
    return count >= 3 ? 1 : 0;
}

double ReadCursor(double& x, double& y, double& action, double& second, double move) {
    if (keyCursorMode == 0) {
        ReadMouseState(x, y, action, second);
        return 0;
    }
    if (move != 0) {
        // Each call moves the cursor 3 px per held key of a pair, clamped to 0..319 and 0..239.
        cursorX += (ReadKeyState(205) - ReadKeyState(203)) * 3;
        cursorY += (ReadKeyState(208) - ReadKeyState(200)) * 3;
        if (cursorX < 0) cursorX = 0;
        if (cursorX > 319) cursorX = 319;
        if (cursorY < 0) cursorY = 0;
        if (cursorY > 239) cursorY = 239;
    }
    x = cursorX;
    y = cursorY;
    // In key mode second is never written, so it keeps the caller's value.
    action = 0;
    // The action keys in their fixed order; the first one down decides.
    for (double key : {30.0, 32.0, 31.0, 17.0}) {
        if (ReadKeyState(key) != 0) {
            action = 1;
            break;
        }
    }
    return 0;
}

void FillArray2D(ValArray& grid, double value) {
    // Sets every cell of the grid to value, whatever its size.
    for (double i = 0; i < Columns(grid); ++i)
        for (double j = 0; j < Rows(grid); ++j) Cell(grid, i, j) = value;
}
