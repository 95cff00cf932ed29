// The game loop's own work per frame over a scripted game (two players, four
// rounds: menus, turns, slides, crossfades, results) on the virtual clock,
// so the pacing wait takes no time: prints the median and 99th percentile of
// the process CPU milliseconds per frame. Run under a display (Xvfb + Mesa).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "game/e2e/game_driver.h"
#include "game/e2e/scripted_windows.h"
#include "game/e2e/virtual_clock.h"
#include "game/game_entry.h"
#include "platform/desktop/sdl_window_system.h"
#include "runtime/runtime_unit.h"

namespace {

void Print(const char* what, std::vector<double> frames) {
    if (frames.empty()) return;
    std::sort(frames.begin(), frames.end());
    auto at = [&frames](double q) { return frames[static_cast<size_t>(q * (frames.size() - 1))]; };
    std::printf("%-34s median %.3f  p99 %.3f  max %.3f\n", what, at(0.5), at(0.99), frames.back());
}

void Report() {
    const e2e::FrameCpu& cpu = e2e::FrameCpuMs();
    std::printf("game frames: %zu (CPU ms per frame)\n", cpu.loop.size());
    Print("game loop, main thread:", cpu.loop);
    Print("game loop + present, main thread:", cpu.loopAndPresent);
    Print("whole process (Mesa threads too):", cpu.process);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    e2e::Scenario scenario;
    e2e::FindScenario(argc > 1 ? argv[1] : "two-players", scenario);
    static e2e::VirtualClock clock;
    host::SetClock(&clock);
    InitRuntimeUnit(true);
    static e2e::ScriptedWindows windows(platform::InstallSdlWindowSystem(), &clock);
    platform::SetWindowSystem(&windows);
    e2e::StartDriver(&windows, scenario, "/dev/null", "");
    // The game ends through the engine's program end; report on the way out.
    std::atexit(Report);
    GameEntry(0, 0, "", 10);
    return 0;
}
