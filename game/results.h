// The results table after the last turn: players ranked by time per pick,
// fastest first, each with their badge and seconds per pick.
#pragma once

#include "runtime/strval.h"
#include "runtime/valarray.h"

// The table's heading, each program's own: the desktop program writes
// "TIME/PICK:"; the handheld program sets "TIME / PICK:" before its entry.
extern const char* gameResultsHeading;

// Shows the table for one frame, then waits for a key that types a character.
double ShowResults(ValArray& pictures, ValArray& totals, double rounds);
// Player indices sorted by total, ascending; equal totals keep player order.
void RankPlayers(ValArray& totals, ValArray& order);
// "%8.1f" of the seconds per pick, then " sec.".
StrVal ResultText(double total, double rounds);
