// The end-to-end harness program: the real game on the real window system
// and renderer, with the virtual clock and scripted input in place of the
// player's. Usage: spotwen_e2e <scenario> <trace file> [screenshot folder]
#include <cstdio>
#include <string>

#include "game/e2e/game_driver.h"
#include "game/e2e/scripted_windows.h"
#include "game/e2e/virtual_clock.h"
#include "game/game_entry.h"
#include "platform/desktop/sdl_window_system.h"
#include "runtime/runtime_unit.h"

int main(int argc, char** argv) {
    e2e::Scenario scenario;
    if (argc < 3 || !e2e::FindScenario(argv[1], scenario)) {
        std::fprintf(stderr, "usage: spotwen_e2e one-player|two-players|eight-rounds <trace> [shots]\n");
        return 2;
    }
    static e2e::VirtualClock clock;
    host::SetClock(&clock);
    InitRuntimeUnit(true);
    static e2e::ScriptedWindows windows(platform::InstallSdlWindowSystem(), &clock);
    platform::SetWindowSystem(&windows);
    e2e::StartDriver(&windows, scenario, argv[2], argc > 3 ? argv[3] : "");
    GameEntry(0, 0, "", 10);
    return 0;
}
