// Plays scripted games end to end: reacts to what the game draws and builds
// (menu captions, fields, the results heading) with timed keys and clicks on
// the tripled face, and writes a trace of the observable facts, one line
// each: "<frame> <ms> <kind> <details>".
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "game/e2e/scripted_windows.h"

namespace e2e {

struct Scenario {
    std::string name;
    // Cursor moves in each menu, in order of appearance (+ down, - up).
    std::vector<int> menuMoves;
    // Milliseconds before the first click of each turn, in turn order (the
    // last value repeats).
    std::vector<int> searchMs;
    // Between the presses on the three cells, and how long each is held.
    int clickGapMs = 210;
    int holdMs = 50;
};

// "one-player": 1 player, 1 round, Easy; "two-players": 2 players (Easy and
// Normal), 4 rounds; "eight-rounds": 1 player, 8 rounds, Hard.
bool FindScenario(const std::string& name, Scenario& out);

// Installs the driver: traces into tracePath, screenshots into shotFolder
// (empty: none). The game's calls reach it through the linker's wrapping.
void StartDriver(ScriptedWindows* windows, const Scenario& scenario, const std::string& tracePath,
                 const std::string& shotFolder);

// CPU milliseconds of each frame (the paced wait is instant on the virtual
// clock): the main thread's work from one presented frame to the next
// present call, the main thread including the present, and the whole
// process (Mesa's rasterizer threads too) over the same span.
struct FrameCpu {
    std::vector<double> loop, loopAndPresent, process;
};
const FrameCpu& FrameCpuMs();

}  // namespace e2e
