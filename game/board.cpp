// Board drawing and the volume keys, through the 2D, input and sound
// commands. Nothing here keeps state but the volume (game_state.h).
#include "game/board.h"

#include <cmath>

#include "game/field.h"
#include "game/game_state.h"
#include "media/commands/commands_2d.h"
#include "media/commands/input_commands.h"
#include "runtime/convert.h"
#include "runtime/lifecycle.h"
#include "runtime/maths.h"
#include "runtime/platform_info.h"
#include "runtime/strval_ops.h"

namespace {

constexpr double kWhite = 0xFFFFFF;

// The platform's name does not change while the program runs: ask once.
bool HoverHighlight() {
    static int answer = -1;
    if (answer < 0) {
        StrVal key("");
        answer = StrValEqualText(GetPlatformInfo(key), "GP2X") != 0 ? 0 : 1;
    }
    return answer == 1;
}

void DrawRoundMarks() {
    static StrVal mark("$");
    const double lines = std::trunc(gameRound / 18);
    double count = 0;
    for (double i = 0; i <= lines; ++i) {
        for (double j = 1; j <= 18; ++j) {
            count += 1;
            if (count > gameRound) break;
            PrintText(mark, 16 * j, 16 * i + 40);
        }
    }
}

}  // namespace

double DrawFaceBadge(double picture, double x, double y) {
    SetAlphaMode(0.5);
    DrawRect(x, y, 30, 32, kWhite);
    SetAlphaMode(0);
    SetViewport(x, y, 30, 32);
    DrawSprite(picture, -17, 0);
    SetViewport(0, 0, 0, 0);
    return 0;
}

double DrawCrosshair(double x, double y) {
    DrawLine(x - 16, y, x + 16, y, kWhite);
    DrawLine(x, y - 16, x, y + 16, kWhite);
    return 0;
}

double BobHeight(double timeMs, double column, double row, double offset) {
    // Full while the board rests or is far off; shrinking as a slide nears rest.
    double amplitude = 18;
    if (offset != 0) amplitude = std::fmin(std::fabs(offset) / 2.7, 18);
    return std::fabs(SinDeg(timeMs * 0.6 + (column + row) * 35)) * amplitude;
}

double DrawBoard(ValArray& faces, ValArray& picks, double offset, double picture) {
    double cx = 0, cy = 0, action = 0, second = 0;
    ReadCursor(cx, cy, action, second, 0);
    if (picture >= 0) DrawFaceBadge(picture, 16, 8);

    // The hover cell is that of the unshifted field, even during a slide.
    double hover = -1;
    if (HoverHighlight()) hover = FindNearestCell(faces, cx, cy);

    const double columns = ValArrayDimSize(faces, 0);
    const double rows = ValArrayDimSize(faces, 1);
    const double now = GetTimerMs();
    for (double r = 0; r < rows; ++r) {
        for (double c = 0; c < columns; ++c) {
            const double face = *ValArrayElement(faces, DoubleToInt(c), DoubleToInt(r));
            if (face == -1) continue;
            const double x = CellScreenX(faces, c, r) + offset;
            double y = RowScreenY(r);
            if (*ValArrayElement(picks, DoubleToInt(c), DoubleToInt(r)) != 0)
                y -= BobHeight(now, c, r, offset);
            if (c + r * columns == hover) {
                SetAlphaMode(-0.7);
                ZoomSprite(face, x, y, 1.1, 1.1);
                SetAlphaMode(0);
            }
            DrawSprite(face, x, y);
        }
    }

    DrawRoundMarks();
    if (keyCursorMode != 0) DrawCrosshair(cx, cy);
    return 0;
}

StrVal VolumeBarText(double volume) {
    char bar[13] = {};
    bar[0] = '[';
    for (int i = 0; i < 10; ++i) bar[1 + i] = i == 5 ? '|' : (i < volume * 10 ? '~' : '.');
    bar[11] = ']';
    return StrVal(bar);
}

double HandleVolumeKeys(ValArray& faces, ValArray& picks) {
    const double up = ReadKeyState(201);
    const double down = ReadKeyState(209);
    effectVolume += (up - down) * 0.1;
    if (effectVolume > 1) effectVolume = 1;
    if (effectVolume < 0) effectVolume = 0;
    if (up == 0 && down == 0) return 0;

    DrawBoard(faces, picks, 0, -1);
    StrVal bar = VolumeBarText(effectVolume);
    PrintText(bar, 0, 0);
    AdvanceFrame();
    // One step per press: the bar stays until both keys are released.
    while (ReadKeyState(201) != 0 || ReadKeyState(209) != 0) {
    }
    return 0;
}
