// Whole games on the real handheld program over the simulated device, in
// virtual time and without a window. A first run goes through the set-up
// menus and dumps the field; the faces that sit three times are found in
// that picture; a second run with the same start (virtual time makes it the
// same field) picks them, reaches the results, starts a new set-up and ends
// with the device's Escape. Artifacts stay in <build>/handheld-e2e/<name>.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/field.h"
#include "handheld/renderer/opengl_rainbows.h"
#include "handheld/tests/soft_test_support.h"
#include "media/png_reader.h"
#include "runtime/valarray.h"

extern char** environ;

namespace {

#ifdef SPOTWEN_HANDHELD_PROGRAM
constexpr const char* kProgram = SPOTWEN_HANDHELD_PROGRAM;
#else
constexpr const char* kProgram = "";
#endif

struct ProgramRun {
    int exitCode = -1;
    std::vector<std::string> lines;
    std::string folder;

    size_t Find(const std::string& line, size_t from = 0) const {
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i] == line) return i;
        return std::string::npos;
    }
    std::vector<std::string> Starting(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& l : lines)
            if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
        return out;
    }
};

// The program's folder holds the generated assets; the run's own folder
// stands for the device's root file system and holds the script and dumps.
// With a menu program, the device's "/usr/gp2x/gp2xmenu" is a shell script
// that leaves the file "menu-started" in the run's folder. Each of
// environment is "NAME=value", set for the run, or "NAME", left out of it.
ProgramRun RunHandheld(const std::string& name, const std::string& model, const std::string& script,
                       bool menuProgram = false, const std::vector<std::string>& environment = {}) {
    ProgramRun run;
    const std::string program = kProgram;
    run.folder = program.substr(0, program.rfind('/')) + "/handheld-e2e/" + name;
    std::system(("rm -rf '" + run.folder + "' && mkdir -p '" + run.folder + "/root/usr/gp2x'").c_str());
    std::ofstream(run.folder + "/script.txt") << script;
    if (menuProgram) {
        const std::string menu = run.folder + "/root/usr/gp2x/gp2xmenu";
        std::ofstream(menu) << "#!/bin/sh\necho \"$0\" > '" << run.folder << "/menu-started'\n";
        std::system(("chmod +x '" + menu + "'").c_str());
    }

    auto named = [](const std::string& entry, const std::string& setting) {
        const std::string name = setting.substr(0, setting.find('='));
        return entry.compare(0, name.size() + 1, name + "=") == 0;
    };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        for (const std::string& setting : environment) replaced = replaced || named(*e, setting);
        if (std::strncmp(*e, "SPOTWEN_SIM_", 12) != 0 && std::strncmp(*e, "SDL_AUDIODRIVER=", 16) != 0 && !replaced)
            env.push_back(*e);
    }
    for (const std::string& setting : environment)
        if (setting.find('=') != std::string::npos) env.push_back(setting);
    env.push_back("SPOTWEN_SIM_ROOT=" + run.folder + "/root");
    env.push_back("SPOTWEN_SIM_CLOCK=virtual");
    env.push_back("SPOTWEN_SIM_MODEL=" + model);
    env.push_back("SPOTWEN_SIM_SCRIPT=" + run.folder + "/script.txt");
    env.push_back("SDL_AUDIODRIVER=dummy");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string argument0 = program;
    char* argv[] = {argument0.data(), nullptr};

    const std::string out = run.folder + "/stdout.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(out);
    std::string line;
    while (std::getline(in, line)) run.lines.push_back(line);
    return run;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Picture ReadDump(const std::string& path) {
    Picture picture;
    RgbaImage image;
    if (!ReadPngImage(image, path.c_str(), -1)) return picture;
    picture.width = image.width;
    picture.height = image.height;
    for (int i = 0; i < image.width * image.height; ++i) {
        const uint8_t* p = image.pixels + i * 4;
        picture.pixels.push_back(static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2]);
    }
    return picture;
}

// An RGB565 pixel as the frame dumps write it: the low bits filled from the
// high ones.
uint32_t DumpedColor(uint16_t pixel) {
    const uint32_t r = (pixel >> 11) & 31, g = (pixel >> 5) & 63, b = pixel & 31;
    return ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
}

// The heading as the program's own font draws it at (16, 0) on a black
// screen; black is the font's key, so every other pixel is text.
Picture HeadingAlone(const std::string& text) {
    softtest::StartDisplay();
    auto renderer = std::make_unique<OpenGLRainbows>();
    renderer->CreateGameWindow(0, 320, 240, 0, 60, 0);
    softtest::FillBack(0);
    const std::string program = kProgram;
    const std::string font = program.substr(0, program.rfind('/')) + "/smalfont.png";
    EXPECT_EQ(renderer->LoadFontFile(0, font.c_str()), 1) << font;
    renderer->RenderText(0, text.c_str(), 16, 0, 0);
    Picture picture;
    picture.width = 320;
    picture.height = 240;
    for (uint16_t pixel : softtest::BackRect(0, 0, 320, 240)) picture.pixels.push_back(DumpedColor(pixel));
    return picture;
}

// How many of the heading's text pixels the frame shows, and how many it has.
std::pair<int, int> HeadingPixelsShown(const Picture& frame, const Picture& heading) {
    int shown = 0, text = 0;
    for (size_t i = 0; i < heading.pixels.size(); ++i) {
        if (heading.pixels[i] == 0) continue;
        ++text;
        shown += frame.pixels[i] == heading.pixels[i];
    }
    return {shown, text};
}

// The set-up menus of one game: one player (one up from the offered two),
// the first picture, Easy, one round. Each menu follows a 1.5 s crossfade.
constexpr int kFieldShown = 700;
const char* const kSetupMenus =
    "at 100 dump players.png\n"
    "at 100 press UP\nat 102 release UP\n"
    "at 110 press A\nat 112 release A\n"
    "at 260 press A\nat 262 release A\n"
    "at 410 press A\nat 412 release A\n"
    "at 560 press A\nat 562 release A\n"
    "at 700 dump field.png\n";

// The Easy field: 5 x 3 cells.
struct Cell {
    int column = 0, row = 0;
    double centreX = 0, centreY = 0;  // where a pick hits the cell
    int left = 0, top = 0;            // the picture's corner
};

std::vector<Cell> FieldCells() {
    ValArray faces;
    ValArrayDim(faces, 5, 3);
    std::vector<Cell> cells;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c) {
            const double x = CellScreenX(faces, c, r);
            if (CellHidden(x)) continue;
            Cell cell;
            cell.column = c;
            cell.row = r;
            cell.centreX = x + 32;
            cell.centreY = r * 30 + 110;
            cell.left = static_cast<int>(x);
            cell.top = static_cast<int>(RowScreenY(r));
            cells.push_back(cell);
        }
    return cells;
}

// Whether two cells show the same face: the opaque middle of the face
// (eyes to mouth), compared pixel for pixel, allowing for a pixel of
// rounding in the placement; the key cursor's cross lines are left out.
bool SameFace(const Picture& frame, const Cell& a, const Cell& b, int crossX, int crossY) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            bool same = true;
            for (int y = 12; y <= 24 && same; ++y)
                for (int x = 26; x <= 38 && same; ++x) {
                    const int ax = a.left + x, ay = a.top + y;
                    const int bx = b.left + x + dx, by = b.top + y + dy;
                    if (ax == crossX || bx == crossX || ay == crossY || by == crossY) continue;
                    same = frame.At(ax, ay) == frame.At(bx, by);
                }
            if (same) return true;
        }
    return false;
}

std::vector<Cell> TripledFace(const Picture& frame, int crossX, int crossY) {
    const std::vector<Cell> cells = FieldCells();
    for (const Cell& first : cells) {
        std::vector<Cell> group;
        for (const Cell& other : cells)
            if (SameFace(frame, first, other, crossX, crossY)) group.push_back(other);
        if (group.size() == 3) return group;
    }
    return {};
}

// The key cursor moves 3 pixels per frame while a direction button is held.
int MoveCursor(std::ostringstream& script, int frame, double& at, double target, const char* less,
               const char* more) {
    const int steps = static_cast<int>(std::lround((target - at) / 3));
    if (steps == 0) return frame;
    const char* button = steps < 0 ? less : more;
    script << "at " << frame << " press " << button << "\nat " << frame + std::abs(steps) << " release " << button
           << "\n";
    at += 3 * steps;
    return frame + std::abs(steps) + 2;
}

// Picks the cells from frame on; answers the frame after the last pick.
int PickCells(std::ostringstream& script, const std::string& model, const std::vector<Cell>& cells, int frame) {
    double x = 160, y = 120;  // the key cursor's start
    for (const Cell& cell : cells) {
        if (model == "F100") {
            frame = MoveCursor(script, frame, x, cell.centreX, "LEFT", "RIGHT");
            frame = MoveCursor(script, frame, y, cell.centreY, "UP", "DOWN");
            script << "at " << frame << " press A\nat " << frame + 2 << " release A\n";
            frame += 6;
        } else {
            script << "at " << frame << " touch " << std::lround(cell.centreX) << " " << std::lround(cell.centreY)
                   << "\nat " << frame + 6 << " release\n";
            frame += 12;
        }
    }
    return frame;
}

void ExpectCleanEnd(const ProgramRun& run) {
    EXPECT_EQ(run.exitCode, 0);
    const size_t init = run.Find("Init OK");
    ASSERT_NE(init, std::string::npos);
    const size_t shutdown = run.Find("shutdown", init);
    ASSERT_NE(shutdown, std::string::npos);
    EXPECT_NE(run.Find("exit", shutdown), std::string::npos);
    EXPECT_EQ(run.Starting("sim: faults"), std::vector<std::string>{"sim: faults 0"});
    EXPECT_EQ(run.Starting("sim: shell sync"), std::vector<std::string>{"sim: shell sync"});
    // The menu program chain, every attempt failing without a menu program.
    const std::vector<std::string> execs = {
        "sim: exec gp2xmenu.gpe gp2xmenu.gpe failed", "sim: exec gp2xmenu.gpu gp2xmenu.gpu failed",
        "sim: exec gp2xmenu gp2xmenu failed", "sim: exec gp2xmenu gp2xmenu failed"};
    EXPECT_EQ(run.Starting("sim: exec"), execs);
}

void PlayWholeGame(const std::string& model) {
    std::ostringstream scout;
    scout << kSetupMenus << "at " << kFieldShown + 1 << " press VOLUP VOLDOWN\n";
    const ProgramRun first = RunHandheld(model + "-field", model, scout.str());
    ExpectCleanEnd(first);
    const Picture field = ReadDump(first.folder + "/field.png");
    ASSERT_EQ(field.width, 320);
    const bool keyCursor = model == "F100";
    const std::vector<Cell> triple = TripledFace(field, keyCursor ? 160 : -1, keyCursor ? 120 : -1);
    ASSERT_EQ(triple.size(), 3u) << "no face found three times in " << first.folder << "/field.png";

    std::ostringstream game;
    game << kSetupMenus;
    const int picked = PickCells(game, model, triple, kFieldShown + 10);
    // Two seconds' pause and the 120 frames of the slide out (236 frames from
    // the last pick), then the results wait for a key; while the program
    // waits, the script's frames go on more slowly, so the margin is short.
    const int results = picked + 246;
    game << "at " << results << " dump results.png\n"
         << "at " << results + 10 << " press A\nat " << results + 13 << " release A\n"
         << "at " << results + 110 << " dump again.png\n"
         << "at " << results + 120 << " press VOLUP VOLDOWN\n";
    const ProgramRun run = RunHandheld(model + "-game", model, game.str());
    ExpectCleanEnd(run);

    // The results show the player's badge, drawn as on the field.
    const Picture shown = ReadDump(run.folder + "/results.png");
    ASSERT_EQ(shown.width, 320);
    int badgeDifferences = 0;
    for (int y = 12; y <= 24; ++y)
        for (int x = 26; x <= 38; ++x) badgeDifferences += shown.At(x - 1, y + 48) != field.At(x - 1, y + 8);
    EXPECT_EQ(badgeDifferences, 0);
    // The handheld's heading, with blanks around the slash, not the desktop's.
    const auto [headingShown, headingText] = HeadingPixelsShown(shown, HeadingAlone("TIME / PICK:"));
    EXPECT_GT(headingText, 50);
    EXPECT_EQ(headingShown, headingText);
    const auto [desktopShown, desktopText] = HeadingPixelsShown(shown, HeadingAlone("TIME/PICK:"));
    EXPECT_LT(desktopShown, desktopText);
    // The key pressed there starts a new set-up: the players menu as at first.
    const Picture again = ReadDump(run.folder + "/again.png");
    const Picture players = ReadDump(first.folder + "/players.png");
    ASSERT_EQ(again.width, 320);
    EXPECT_EQ(again.pixels, players.pixels);
}

bool CanRun() { return kProgram[0] != 0; }

TEST(HandheldProgram, TheDevicesMenuProgramReplacesTheEndedProgram) {
    if (!CanRun()) GTEST_SKIP() << "the handheld program is not built";
    const ProgramRun run = RunHandheld("menu", "F100", "at 30 press VOLUP VOLDOWN\n", true);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.Find("Init OK"), std::string::npos);
    EXPECT_NE(run.Find("shutdown"), std::string::npos);
    // The last attempt, from "/usr/gp2x", started the menu program: the
    // process became the menu, so neither "exit" nor the report follow.
    EXPECT_NE(run.Find("chdir(\"/usr/gp2x\") = 1"), std::string::npos);
    EXPECT_EQ(run.Find("exit"), std::string::npos);
    EXPECT_TRUE(run.Starting("sim:").empty());
    std::ifstream marker(run.folder + "/menu-started");
    std::string started;
    EXPECT_TRUE(std::getline(marker, started));
    EXPECT_EQ(started, run.folder + "/root/usr/gp2x/gp2xmenu");
}

TEST(HandheldProgram, ABadScriptLineStopsTheProgramBeforeItStarts) {
    if (!CanRun()) GTEST_SKIP() << "the handheld program is not built";
    const ProgramRun run = RunHandheld("bad-script", "F100", "at 10 press A\nat 12 relase A\n");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.lines, std::vector<std::string>{"sim: bad script " + run.folder + "/script.txt, line 2: at 12 relase A"});
    // Lines that are not "at" lines, or have a word too many, stop it too
    // (before, they were skipped and the game played on).
    for (const char* bad : {"ta 12 release A", "At 14 press B", "at10 press A", "press 20 A", "at 20 touch 5 6 7"}) {
        const ProgramRun badRun = RunHandheld("bad-script", "F200", std::string("# set-up\n\nat 10 press A\n") + bad +
                                                                          "\nat 30 press VOLUP VOLDOWN\n");
        EXPECT_EQ(badRun.exitCode, 2) << bad;
        EXPECT_EQ(badRun.lines,
                  std::vector<std::string>{"sim: bad script " + badRun.folder + "/script.txt, line 4: " + bad});
    }
}

// Asked to show the device where no window can be shown, the program ends
// at start-up with one line instead of playing unseen (before, each of these
// played on until the script's Escape). Without the window it plays as ever.
TEST(HandheldProgram, AWindowThatCannotBeShownEndsTheProgramAtStartUp) {
    if (!CanRun()) GTEST_SKIP() << "the handheld program is not built";
    const struct {
        const char* name;
        std::vector<std::string> environment;
        const char* reason;  // empty: the game starts
    } cases[] = {
        {"no-display", {"SPOTWEN_SIM_WINDOW=1", "DISPLAY", "SDL_VIDEODRIVER=x11"},
         "no display (DISPLAY is not set) (No available video device)"},
        {"bad-display", {"SPOTWEN_SIM_WINDOW=1", "DISPLAY=:7391", "SDL_VIDEODRIVER=x11"},
         "display \":7391\" could not be opened (No available video device)"},
        {"off-screen", {"SPOTWEN_SIM_WINDOW=1", "DISPLAY", "SDL_VIDEODRIVER=dummy"},
         "SDL's video driver \"dummy\" shows no window"},
        {"ascii-art", {"SPOTWEN_SIM_WINDOW=1", "DISPLAY", "SDL_VIDEODRIVER=aalib"}, ""},
        {"text", {"SPOTWEN_SIM_WINDOW=1", "DISPLAY", "SDL_VIDEODRIVER=caca"}, ""},
        {"headless", {"DISPLAY", "SDL_VIDEODRIVER=dummy"}, nullptr},
    };
    const std::string prefix = "sim: SPOTWEN_SIM_WINDOW=1, but no window can be opened: ";
    for (const auto& c : cases) {
        const ProgramRun run = RunHandheld(std::string("window-") + c.name, "F200", "at 30 press VOLUP VOLDOWN\n",
                                           false, c.environment);
        if (!c.reason) {
            ExpectCleanEnd(run);
            continue;
        }
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_EQ(run.Find("Init OK"), std::string::npos) << c.name;
        EXPECT_TRUE(run.Starting("sim: frames").empty()) << c.name;
        // A driver this SDL lacks fails as no device; a text driver may leave
        // its terminal set-up and reset in front of the line.
        ASSERT_FALSE(run.lines.empty()) << c.name;
        const std::string& line = run.lines.back();
        const size_t at = line.find(prefix);
        ASSERT_NE(at, std::string::npos) << c.name << ": " << line;
        if (*c.reason) {
            EXPECT_EQ(line.substr(at + prefix.size()), c.reason) << c.name;
        }
    }
}

TEST(HandheldProgram, KeyCursorGamePlaysToTheResultsAndEndsThroughTheMenuChain) {
    if (!CanRun()) GTEST_SKIP() << "the handheld program is not built";
    PlayWholeGame("F100");
}

TEST(HandheldProgram, TouchGamePlaysToTheResultsAndEndsThroughTheMenuChain) {
    if (!CanRun()) GTEST_SKIP() << "the handheld program is not built";
    PlayWholeGame("F200");
}

}  // namespace
