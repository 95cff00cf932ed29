// The game's program-wide globals and their start values.
#include "game/game_state.h"

double gameRound = 1;
double keyCursorMode = 0;
double cursorX = 160;
double cursorY = 120;
double effectVolume = 0.5;
double backdrop = 0;

void ResetGameState() {
    gameRound = 1;
    keyCursorMode = 0;
    cursorX = 160;
    cursorY = 120;
    effectVolume = 0.5;
    backdrop = 0;
}
