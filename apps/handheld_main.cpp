// The handheld program's process entry: the simulated device is set up from
// its environment settings, then the arguments, each followed by one blank,
// become the command line of the game's entry (null instance, show mode 0).
#include <string>

#include "game/game_entry.h"
#include "game/results.h"
#include "handheld/program/program_folder.h"
#include "platform/device/sim_program.h"

int main(int argc, char** argv) {
    device::sim::StartSimulatedDevice();
    gameFullScreenSetting = 1;
    gameResultsHeading = "TIME / PICK:";
    const std::string commandLine = JoinProgramArguments(argc, argv);
    GameEntry(0, 0, commandLine.c_str(), 0);
    return 0;
}
