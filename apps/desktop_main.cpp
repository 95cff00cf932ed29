// The desktop program's process entry: installs the SDL2 window system and
// calls the game's entry with the command line after the program's name.
#include <string>

#include "game/game_entry.h"
#include "platform/desktop/sdl_window_system.h"

namespace {

// The replaced platform's launcher passes "show default" unless told otherwise.
constexpr int kShowDefault = 10;

std::string JoinArguments(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    platform::InstallSdlWindowSystem();
    std::string commandLine = JoinArguments(argc, argv);
    GameEntry(0, 0, commandLine.c_str(), kShowDefault);
    return 0;
}
