// The game's main loop. Until the game itself is in place it runs the frame
// loop, which ends the program on Escape, Alt+F4 or closing the window.
#include "game/game_entry.h"

#include "runtime/lifecycle.h"

void GameMain() {
    for (;;) AdvanceFrame();
}
