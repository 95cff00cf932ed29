// The desktop program's process entry: installs the SDL2 window system and
// calls the game's entry with the command line after the program's name.
#include <cstdio>
#include <string>

#include "game/game_entry.h"
#include "platform/desktop/sdl_window_system.h"
#include "runtime/host_command_line.h"
#include "runtime/runtime_unit.h"

namespace {

// The replaced platform's launcher passes "show default" unless told otherwise.
constexpr int kShowDefault = 10;

}  // namespace

int main(int argc, char** argv) {
    // Status lines ("Init OK") reach a pipe or log file as they are printed,
    // not only when the program ends.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    InitRuntimeUnit(true);
    platform::InstallSdlWindowSystem();
    std::string commandLine = JoinCommandArguments(argc, argv);
    GameEntry(0, 0, commandLine.c_str(), kShowDefault);
    return 0;
}
