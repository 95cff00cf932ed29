// The scenario driver and the trace. The game's own calls are observed by
// wrapping them at link time (see CMakeLists.txt), so the game and the
// command layers are exactly those of the shipped program.
#include "game/e2e/game_driver.h"

#include <time.h>

#include <cmath>
#include <cstring>

#include "game/field.h"
#include "media/commands/commands_2d.h"
#include "runtime/lifecycle.h"
#include "runtime/strval.h"
#include "runtime/valarray.h"

extern "C" {
// With the linker's symbol wrapping, each __real_ name binds to the game's own function with that
// mangled name. The game's calls to that function arrive at the matching __wrap_ function at the
// end of this file.
void __real__Z9PrintTextR6StrValdd(StrVal& text, double x, double y);
double __real__Z15PlaySoundEffectddd(double slot, double pan, double volume);
void __real__Z7LoadbmpR6StrVal(StrVal& file);
void __real__Z19CrossfadeBackgroundR6StrVal(StrVal& file);
double __real__Z10BuildFieldR8ValArrayS0_d(ValArray& faces, ValArray& picks, double difficulty);
double __real__Z16HandleVolumeKeysR8ValArrayS0_(ValArray& faces, ValArray& picks);
double __real__Z11ShowResultsR8ValArrayS0_d(ValArray& pictures, ValArray& totals, double rounds);
}

namespace e2e {

namespace {

constexpr int64_t kMs = 1000;  // virtual clock counts per millisecond
constexpr int kKeyA = 30;
constexpr int kKeyDown = 208;
constexpr int kKeyUp = 200;
constexpr int kKeyEscape = 1;

// The single state shared by the wrappers and the swap hooks. The game's calls and the window
// system's swaps both update it on the main thread.
struct Driver {
    ScriptedWindows* windows = nullptr;
    Scenario scenario;
    FILE* trace = nullptr;
    std::string shotFolder;
    // Index of the next entry of scenario.menuMoves to use.
    size_t menusAnswered = 0;
    bool menuPending = false;     // a menu's keys are scheduled and not yet done
    // Virtual time at which the last scheduled key of the current menu answer is released.
    int64_t menuDoneAt = 0;
    // Number of turn loops started; it selects the entry of searchMs.
    int turns = 0;
    bool turnStarted = false;     // the turn loop has run since the last field
    std::vector<int> tripleCells;  // cell indices of the tripled face
    // Parallel to tripleCells: the window points to click for each target cell.
    std::vector<int> tripleX, tripleY;
    bool resultsSeen = false;
    bool escapeSent = false;
    std::string shotWanted;
    int shotsTaken = 0;
    // Texts printed during the current frame, and the last set that was traced, so a trace line
    // appears only when a frame's texts change.
    std::vector<std::string> frameTexts, lastFrameTexts;
    double threadAtPresent = -1;   // main thread CPU when the last present returned
    double threadBeforePresent = -1;
    double processAtPresent = -1;
    FrameCpu frameCpu;
};

Driver driver;

// Converts a CPU clock to milliseconds; for example, 2 s and 500000 ns gives 2000.5.
double CpuMs(clockid_t which) {
    timespec t{};
    clock_gettime(which, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// Line format: frame count, game timer in ms to three decimals, kind, details. Each line is
// flushed so the trace is on disk even if the program stops mid-run.
void Trace(const char* kind, const std::string& details) {
    if (!driver.trace) return;
    std::fprintf(driver.trace, "%lld %.3f %s %s\n", static_cast<long long>(driver.windows->frames),
                 GetTimerMs(), kind, details.c_str());
    std::fflush(driver.trace);
}

// On the first swap there are no earlier readings, so only the baselines are recorded. After that:
// loop is the main thread's CPU from the last present up to this swap, loopAndPresent adds the
// present itself, and process counts all threads.
void AfterSwap() {
    const double thread = CpuMs(CLOCK_THREAD_CPUTIME_ID);
    const double process = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    if (driver.threadAtPresent >= 0) {
        driver.frameCpu.loop.push_back(driver.threadBeforePresent - driver.threadAtPresent);
        driver.frameCpu.loopAndPresent.push_back(thread - driver.threadAtPresent);
        driver.frameCpu.process.push_back(process - driver.processAtPresent);
    }
    driver.threadAtPresent = thread;
    driver.processAtPresent = process;
}

// The requested screenshot is saved before the frame is presented. The request is cleared even
// without a folder, so it never carries over to a later frame.
void BeforeSwap() {
    if (driver.frameTexts != driver.lastFrameTexts) {
        std::string joined;
        for (const std::string& t : driver.frameTexts) joined += (joined.empty() ? "" : " | ") + t;
        Trace("texts", joined);
        driver.lastFrameTexts = driver.frameTexts;
    }
    driver.frameTexts.clear();
    if (!driver.shotWanted.empty() && !driver.shotFolder.empty()) {
        StrVal file((driver.shotFolder + "/" + driver.shotWanted + ".png").c_str());
        SaveScreen(file);
        Trace("screenshot", driver.shotWanted);
    }
    driver.shotWanted.clear();
    driver.threadBeforePresent = CpuMs(CLOCK_THREAD_CPUTIME_ID);
}

// Schedules the keys that answer the next menu: moves, then the action key,
// each held 50 ms with 100 ms between them.
void AnswerMenu(const std::string& caption) {
    // After the scenario's last menu, the next menu caption gets a single Escape, 300 ms later;
    // any further captions get nothing.
    if (driver.menusAnswered >= driver.scenario.menuMoves.size()) {
        // Every menu of the scenario is answered: this is the next set-up.
        if (!driver.escapeSent) {
            driver.escapeSent = true;
            const int64_t t = driver.windows->Now() + 300 * kMs;
            driver.windows->KeyAt(t, kKeyEscape, true);
            Trace("input", "escape");
        }
        return;
    }
    // A positive value presses Down, a negative one Up, and zero only confirms. For example, -1
    // gives Up at now+200 ms, released at +250, then A at +350, released at +400, and menuDoneAt
    // is now+400.
    const int moves = driver.scenario.menuMoves[driver.menusAnswered++];
    Trace("menu", caption + " moves " + std::to_string(moves));
    // Only the first menu asks for the "menu" screenshot.
    if (driver.menusAnswered == 1) driver.shotWanted = "menu";
    int64_t t = driver.windows->Now() + 200 * kMs;
    for (int i = 0; i < std::abs(moves); ++i) {
        const int key = moves > 0 ? kKeyDown : kKeyUp;
        driver.windows->KeyAt(t, key, true);
        driver.windows->KeyAt(t + 50 * kMs, key, false);
        t += 150 * kMs;
    }
    driver.windows->KeyAt(t, kKeyA, true);
    driver.windows->KeyAt(t + 50 * kMs, kKeyA, false);
    driver.menuPending = true;
    driver.menuDoneAt = t + 50 * kMs;
}

bool IsMenuCaption(const char* text) {
    return std::strcmp(text, "Players:") == 0 || std::strcmp(text, "Image") == 0 ||
           std::strcmp(text, "Difficulty") == 0 || std::strcmp(text, "Rounds:") == 0;
}

}  // namespace

// menuMoves holds one answer per menu. searchMs gives the delay before each turn's clicks, and the
// last entry repeats for later turns. Only one-player sets its own click gap and hold; the others
// keep Scenario's.
bool FindScenario(const std::string& name, Scenario& out) {
    out.name = name;
    if (name == "one-player") {
        // Press and release on alternate frames, as fast as the game can see them.
        out.menuMoves = {-1, 0, 0, 0};
        out.searchMs = {17};
        out.clickGapMs = 34;
        out.holdMs = 17;
    } else if (name == "two-players") {
        out.menuMoves = {0, 0, 0, 0, 1, 3};
        out.searchMs = {900, 300, 700, 250, 1100, 400, 500, 350};
    } else if (name == "eight-rounds") {
        out.menuMoves = {-1, 3, 2, 7};
        out.searchMs = {200, 300, 400, 500};
    } else {
        return false;
    }
    return true;
}

void StartDriver(ScriptedWindows* windows, const Scenario& scenario, const std::string& tracePath,
                 const std::string& shotFolder) {
    driver.windows = windows;
    driver.scenario = scenario;
    driver.shotFolder = shotFolder;
    // If the file cannot be opened, trace stays null and Trace writes nothing.
    driver.trace = std::fopen(tracePath.c_str(), "w");
    // From here on, every frame swap runs BeforeSwap and then AfterSwap around the present.
    windows->beforeSwap = BeforeSwap;
    windows->afterSwap = AfterSwap;
    Trace("start", scenario.name);
}

const FrameCpu& FrameCpuMs() { return driver.frameCpu; }

}  // namespace e2e

using e2e::driver;
using e2e::kMs;
using e2e::Trace;

// Each printed text is recorded with its position. %.500s bounds the text so the line fits in its
// 600 bytes.
extern "C" void __wrap__Z9PrintTextR6StrValdd(StrVal& text, double x, double y) {
    const char* t = StrValCStr(text);
    char line[600] = {};
    std::snprintf(line, sizeof line, "%g,%g:%.500s", x, y, t);
    driver.frameTexts.push_back(line);
    // A caption that arrives while a menu answer is still pending is ignored, so a caption redrawn
    // on every frame schedules its keys only once.
    if (e2e::IsMenuCaption(t) && !driver.menuPending) e2e::AnswerMenu(t);
    if (driver.menuPending && driver.windows->Now() > driver.menuDoneAt) driver.menuPending = false;
    // The first results screen asks for a screenshot and presses A 500 ms later, held for 100 ms.
    if (std::strcmp(t, "TIME/PICK:") == 0 && !driver.resultsSeen) {
        driver.resultsSeen = true;
        driver.shotWanted = "results";
        const int64_t at = driver.windows->Now() + 500 * kMs;
        driver.windows->KeyAt(at, e2e::kKeyA, true);
        driver.windows->KeyAt(at + 100 * kMs, e2e::kKeyA, false);
    }
    __real__Z9PrintTextR6StrValdd(text, x, y);
}

extern "C" double __wrap__Z15PlaySoundEffectddd(double slot, double pan, double volume) {
    // The real call runs first; the trace records the slot and volume but not the pan.
    const double answer = __real__Z15PlaySoundEffectddd(slot, pan, volume);
    char details[64] = {};
    std::snprintf(details, sizeof details, "%g volume %g", slot, volume);
    Trace("sound", details);
    return answer;
}

extern "C" void __wrap__Z7LoadbmpR6StrVal(StrVal& file) {
    Trace("loadbmp", StrValCStr(file));
    __real__Z7LoadbmpR6StrVal(file);
}

// Trace lines before and after the call show in frames and timer ms how long the crossfade held
// the game.
extern "C" void __wrap__Z19CrossfadeBackgroundR6StrVal(StrVal& file) {
    Trace("crossfade", StrValCStr(file));
    __real__Z19CrossfadeBackgroundR6StrVal(file);
    Trace("crossfade-end", "");
}

// Counts faces 0 to 62 over the whole field, then keeps every cell whose face occurs exactly three
// times. For example, cell c=2, r=1 in a 6-column field has index 8 and is clicked at y = 140.
extern "C" double __wrap__Z10BuildFieldR8ValArrayS0_d(ValArray& faces, ValArray& picks, double difficulty) {
    const double result = __real__Z10BuildFieldR8ValArrayS0_d(faces, picks, difficulty);
    // The tripled face is the one on three cells; its cells are the targets.
    const int columns = faces.d1, rows = faces.d2;
    int counts[63] = {};
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r) {
            const double face = *ValArrayElement(faces, c, r);
            if (face >= 0 && face < 63) ++counts[static_cast<int>(face)];
        }
    driver.tripleCells.clear();
    driver.tripleX.clear();
    driver.tripleY.clear();
    std::string details = std::to_string(static_cast<int>(difficulty)) + " cells";
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r) {
            const double face = *ValArrayElement(faces, c, r);
            if (face < 0 || counts[static_cast<int>(face)] != 3) continue;
            driver.tripleCells.push_back(c + r * columns);
            driver.tripleX.push_back(static_cast<int>(std::ceil(CellScreenX(faces, c, r))) + 32);
            driver.tripleY.push_back(30 * r + 110);
            details += " " + std::to_string(c + r * columns) + "@" + std::to_string(driver.tripleX.back()) + "," +
                       std::to_string(driver.tripleY.back()) + "=" + std::to_string(static_cast<int>(face));
        }
    Trace("field", details);
    // This makes the next HandleVolumeKeys call start a new turn.
    driver.turnStarted = false;
    return result;
}

// Runs once per frame of the turn loop. For two-players, turn 9 and later use the last delay, 350
// ms. The clicks are spaced clickGapMs apart, each held for holdMs.
extern "C" double __wrap__Z16HandleVolumeKeysR8ValArrayS0_(ValArray& faces, ValArray& picks) {
    if (!driver.turnStarted) {
        // The first frame of the turn loop: the board rests, clicks can land.
        driver.turnStarted = true;
        const std::vector<int>& search = driver.scenario.searchMs;
        const int delay = search[std::min<size_t>(driver.turns, search.size() - 1)];
        ++driver.turns;
        Trace("turn", std::to_string(driver.turns));
        int64_t t = driver.windows->Now() + delay * kMs;
        for (size_t i = 0; i < driver.tripleX.size(); ++i) {
            driver.windows->ClickAt(t, driver.tripleX[i], driver.tripleY[i], driver.scenario.holdMs * kMs);
            t += driver.scenario.clickGapMs * kMs;
        }
        // Park the mouse away from every cell once the pick is made.
        e2e::InputChange park;
        park.atMicros = t;
        park.kind = e2e::InputChange::kMove;
        driver.windows->Schedule(park);
        // Any screenshot still requested when the first turn starts is dropped.
        if (driver.turns == 1) driver.shotWanted.clear();
    }
    if (driver.turns == 1 && driver.shotsTaken == 0 && driver.windows->Now() > 0) {
        // The first turn, once two faces are picked and bob: the "turn" shot.
        static int64_t shotAt = driver.windows->Now() + 600 * kMs;
        if (driver.windows->Now() >= shotAt && driver.shotWanted.empty()) {
            driver.shotWanted = "turn";
            driver.shotsTaken = 1;
        }
    }
    return __real__Z16HandleVolumeKeysR8ValArrayS0_(faces, picks);
}

extern "C" double __wrap__Z11ShowResultsR8ValArrayS0_d(ValArray& pictures, ValArray& totals, double rounds) {
    std::string details = "rounds " + std::to_string(static_cast<int>(rounds));
    // Lists each player's picture and total, the total to three decimals, for totals.d1 players.
    for (int i = 0; i < totals.d1; ++i) {
        char item[64] = {};
        std::snprintf(item, sizeof item, " p%d=%g:%.3f", i, *ValArrayElement(pictures, i), *ValArrayElement(totals, i));
        details += item;
    }
    Trace("results", details);
    return __real__Z11ShowResultsR8ValArrayS0_d(pictures, totals, rounds);
}
