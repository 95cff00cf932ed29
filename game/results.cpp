// The results table: a stable bubble sort of the players by total, then one
// line per player with the badge and the time per pick.
#include "game/results.h"

#include "game/board.h"
#include "media/commands/commands_2d.h"
#include "media/commands/input_commands.h"
#include "runtime/convert.h"
#include "runtime/lifecycle.h"
#include "runtime/strval_ops.h"
#include "runtime/text_commands.h"

namespace {

double& At(ValArray& array, double i) { return *ValArrayElement(array, DoubleToInt(i)); }

}  // namespace

const char* gameResultsHeading = "TIME/PICK:";

// Bubble sort of indices that compares totals through them; the strict > leaves equal totals in
// player order, so totals 5, 3, 5 give order 1, 0, 2. With 0 or 1 players the inner loop never
// runs.
void RankPlayers(ValArray& totals, ValArray& order) {
    const double count = ValArrayDimSize(totals, 0);
    ValArrayDim(order, count);
    for (double i = 0; i < count; ++i) At(order, i) = i;
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (double i = 0; i <= count - 2; ++i) {
            if (At(totals, At(order, i)) > At(totals, At(order, i + 1))) {
                const double keep = At(order, i);
                At(order, i) = At(order, i + 1);
                At(order, i + 1) = keep;
                swapped = true;
            }
        }
    }
}

// Turns the total milliseconds over all rounds into seconds per turn: 9000 ms over 3 rounds gives
// 3.0, padded to 8 characters.
StrVal ResultText(double total, double rounds) {
    return StrValConcatText(FormatNumber(8, 1, total / (1000 * rounds)), " sec.");
}

double ShowResults(ValArray& pictures, ValArray& totals, double rounds) {
    ValArray order;
    RankPlayers(totals, order);
    StrVal heading(gameResultsHeading);
    PrintText(heading, 16, 0);
    const double players = ValArrayDimSize(pictures, 0);
    for (double i = 0; i < players; ++i) {
        // Rows are 32 pixels apart from y 48, fastest first; the text sits 4 pixels lower than the
        // badge.
        const double y = 32 * i + 48;
        const double player = At(order, i);
        DrawFaceBadge(At(pictures, player), 16, y);
        StrVal text = ResultText(At(totals, player), rounds);
        PrintText(text, 50, y + 4);
    }
    AdvanceFrame();
    WaitForKey();
    return 0;
}
