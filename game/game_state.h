// The game's program-wide state: plain globals that live for the whole run
// (the round, the cursor, the sound-effect volume and the backdrop number).
// Each game and turn resets only what the main loop says it resets.
#pragma once

// The round being played, 1 at the start of every game; the board counts it.
extern double gameRound;
// 1 when the keys drive a cursor (handheld without touch screen), else the mouse.
extern double keyCursorMode;
// The key cursor's position; starts at the screen centre.
extern double cursorX;
extern double cursorY;
// Sound-effect volume 0..1; the turn loop and the menus pass it to every play.
extern double effectVolume;
// Backdrop picture number 0..3, drawn once and carried across games.
extern double backdrop;

// The program-start values of the globals above.
void ResetGameState();
