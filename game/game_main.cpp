// The game's one main loop: loads the assets once, then plays games for ever
// (set-up menus, turns with slides and backdrop crossfades, the results).
// The program ends only through the engine (Escape, Alt+F4, closing).
#include "game/game_entry.h"

#include <cstdio>

#include "game/board.h"
#include "game/field.h"
#include "game/game_state.h"
#include "game/results.h"
#include "game/setup_menu.h"
#include "media/commands/commands_2d.h"
#include "media/commands/input_commands.h"
#include "media/commands/sound_commands.h"
#include "runtime/convert.h"
#include "runtime/lifecycle.h"
#include "runtime/maths.h"
#include "runtime/platform_info.h"
#include "runtime/random.h"
#include "runtime/strval_ops.h"

namespace {

// After a complete pick the main loop stops calling PlayFrame and only draws until the timer
// passes the pick time plus this many milliseconds; then ChangeTurn runs.
constexpr double kTurnEndPauseMs = 2000;

// Sound slot 0 is the blip and slot 1 the cheer that PlaySoundEffect uses later; sprites 0 to 62
// come from wen/00.png to wen/62.png.
void LoadAssets() {
    StrVal file("blip.wav");
    LoadSound(file, 0, 1);
    file = "cheer.wav";
    LoadSound(file, 1, 1);
    for (int n = 0; n < 63; ++n) {
        char name[16] = {};
        std::snprintf(name, sizeof name, "wen/%02d.png", n);
        file = name;
        LOADSPRITE(file, n);
    }
    file = "smalfont.png";
    LoadFont(file, 0);
}

StrVal BackdropName() { return StrValConcatText(TextConcatNumber("back", backdrop), ".png"); }

// Every pick set to the same value: 1 makes every face bob during a slide.
void SetAllPicks(ValArray& picks, double value) { FillArray2D(picks, value); }

// One game's state: pictures, difficulties and totals are indexed by player, faces and picks are
// the current field, and turnEnd is 0 while a turn is played, else the timer value at which the
// turn changes.
struct Game {
    ValArray pictures;
    ValArray difficulties;
    ValArray totals;
    ValArray faces;
    ValArray picks;
    double rounds = 1;
    double players = 1;
    double player = 0;
    double turnStart = 0;
    double turnEnd = 0;
    double previousButton = 0;

    double Picture() { return *ValArrayElement(pictures, DoubleToInt(player)); }

    // The turn timer starts only after the set-up menus and the backdrop load, so menu time is
    // never counted; the round and the player restart at 1 and 0.
    void StartGame() {
        rounds = RunSetupMenu(pictures, difficulties);
        players = ValArrayDimSize(pictures, 0);
        ValArrayDim(totals, players);
        StrVal file = BackdropName();
        Loadbmp(file);
        BuildField(faces, picks, *ValArrayElement(difficulties, 0));
        player = 0;
        gameRound = 1;
        turnEnd = 0;
        previousButton = 0;
        turnStart = GetTimerMs();
    }

    void PlayFrame() {
        double x = 0, y = 0, action = 0, second = 0;
        ReadCursor(x, y, action, second, 1);
        if (action != 0 && previousButton == 0) {
            // A fresh press: the blip always, then the toggle of the nearest cell.
            PlaySoundEffect(0, 0, effectVolume);
            const double cell = FindNearestCell(faces, x, y);
            if (cell >= 0) {
                const double columns = ValArrayDimSize(faces, 0);
                // Cells are numbered column + row x columns: with 5 columns, cell 7 gives column 2
                // and row 1.
                const int column = DoubleToInt(IntMod(cell, columns));
                const int row = DoubleToInt(cell / columns);
                double& pick = *ValArrayElement(picks, column, row);
                pick = 1 - pick;
            }
            previousButton = 1;
            // Tested on every fresh press, even one that hits no cell; setting turnEnd stops
            // presses from being read until the turn changes.
            if (CheckPick(faces, picks) == 1) {
                turnEnd = GetTimerMs() + kTurnEndPauseMs;
                PlaySoundEffect(1, 0, effectVolume);
            }
        }
        if (action == 0) previousButton = 0;
    }

    // Answers true when the last turn of the game has ended (results shown).
    bool ChangeTurn() {
        SetAllPicks(picks, 1);
        // The slide-out runs with every face bobbing: offsets 4 to 480 in steps of 4 make 120
        // frames.
        for (double offset = 4; offset <= 480; offset += 4) {
            DrawBoard(faces, picks, offset, Picture());
            AdvanceFrame();
        }
        double& total = *ValArrayElement(totals, DoubleToInt(player));
        // The time added runs from turnStart to the end of the slide-out, so it includes the pause
        // after the pick.
        total = total + GetTimerMs() - turnStart;
        // The round advances only after the last player; with 2 rounds, the results follow the
        // last player's turn in round 2, when gameRound becomes 3.
        if (player == players - 1) {
            gameRound += 1;
            if (gameRound > rounds) {
                ShowResults(pictures, totals, rounds);
                return true;
            }
        }
        player = IntMod(player + 1, players);
        BuildField(faces, picks, *ValArrayElement(difficulties, DoubleToInt(player)));
        turnStart = GetTimerMs();
        // Checked on every turn change, so with several players the backdrop moves on at each
        // change that leaves gameRound at a multiple of 4.
        if (IntMod(gameRound, 4) == 0) {
            backdrop = IntMod(backdrop + 1, 4);
            StrVal file = BackdropName();
            CrossfadeBackground(file);
        }
        SetAllPicks(picks, 1);
        // The slide-in runs from -320 to -4, which is 80 frames; the main loop then draws the
        // board at offset 0.
        for (double offset = -320; offset <= -4; offset += 4) {
            DrawBoard(faces, picks, offset, Picture());
            AdvanceFrame();
        }
        SetAllPicks(picks, 0);
        turnEnd = 0;
        return false;
    }
};

}  // namespace

void GameMain() {
    ShowMousePointer(1);
    backdrop = RandomInt(3);
    StrVal key("DEVICE");
    if (StrValEqualText(GetPlatformInfo(key), "F100") != 0) keyCursorMode = 1;
    LoadAssets();

    Game game;
    for (;;) {
        game.StartGame();
        for (;;) {
            HandleVolumeKeys(game.faces, game.picks);
            // The board is drawn every frame, also during the pause after a complete pick; a
            // finished game breaks out to a new set-up, while backdrop keeps its value.
            if (game.turnEnd == 0) {
                game.PlayFrame();
            } else if (GetTimerMs() > game.turnEnd) {
                if (game.ChangeTurn()) break;
            }
            DrawBoard(game.faces, game.picks, 0, game.Picture());
            AdvanceFrame();
        }
    }
}
