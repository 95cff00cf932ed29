// The real-time smoke test: starts the real program and plays one game as a
// person would, through the X server: xdotool presses keys in the menus and
// clicks the tripled face, which it finds by comparing the faces on a
// screenshot (xwd). Saves the menu, a turn and the results as PNG artifacts.
// Every step waits for what it needs to see on the screen, not for a fixed
// time, so a slow or loaded machine only makes the run longer.
// Usage: spotwen_smoke <spotwen_desktop> <artifact folder>; 77 = skipped.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "game/field.h"
#include "platform/testing/wait_limits.h"
#include "tools/assetgen/canvas.h"

extern char** environ;

namespace {

std::string folder;
Canvas lastShot(0, 0, {});  // the newest screenshot, kept for a failure's artifact

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string Run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
    return out;
}

uint32_t Big32(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// The window's contents through xwd (ZPixmap, 32 bits a pixel, as Xvfb at
// depth 24 gives it).
bool Screenshot(const std::string& window, Canvas& out) {
    const std::string xwdFile = folder + "/shot.xwd";
    if (std::system(("xwd -silent -id " + window + " -out '" + xwdFile + "'").c_str()) != 0) return false;
    std::ifstream in(xwdFile, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 100) return false;
    const uint32_t headerSize = Big32(b, 0), width = Big32(b, 16), height = Big32(b, 20);
    const uint32_t byteOrder = Big32(b, 28), bitsPerPixel = Big32(b, 44), bytesPerLine = Big32(b, 48);
    const uint32_t colours = Big32(b, 76);
    const size_t pixels = headerSize + size_t{colours} * 12;
    if (bitsPerPixel != 32 || width > 4096 || height > 4096 || pixels + size_t{bytesPerLine} * height > b.size())
        return false;
    out = Canvas(static_cast<int>(width), static_cast<int>(height), {0, 0, 0});
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = &b[pixels + size_t{y} * bytesPerLine + x * 4];
            const uint32_t v = byteOrder == 0 ? (p[0] | p[1] << 8 | p[2] << 16) : (p[3] | p[2] << 8 | p[1] << 16);
            out.Set(static_cast<int>(x), static_cast<int>(y),
                    {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
        }
    std::remove(xwdFile.c_str());
    return true;
}

bool SaveArtifact(const std::string& name, const Canvas& shot) { return WritePngRgb(folder + "/" + name + ".png", shot); }

bool SameCanvas(const Canvas& a, const Canvas& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const Rgb p = a.Get(x, y), q = b.Get(x, y);
            if (p.r != q.r || p.g != q.g || p.b != q.b) return false;
        }
    return true;
}

// More than half of the pixels are not black.
bool MostlyLit(const Canvas& shot) {
    size_t lit = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const Rgb p = shot.Get(x, y);
            lit += p.r + p.g + p.b > 48;
        }
    return lit * 2 > static_cast<size_t>(shot.width) * shot.height;
}

// Takes screenshots until ready(previous, latest) holds; false after timeoutMs.
// The first call of ready sees an empty previous shot (width 0).
template <class Ready>
bool WaitForScreen(const std::string& window, Canvas& shot, int timeoutMs, Ready ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    Canvas previous(0, 0, {});
    for (;;) {
        Canvas latest(1, 1, {});
        if (Screenshot(window, latest)) {
            lastShot = latest;
            if (ready(previous, latest)) {
                shot = latest;
                return true;
            }
            previous = latest;
        }
        if (std::chrono::steady_clock::now() > deadline) return false;
        Pause(100);
    }
}

struct Cell {
    int x = 0, y = 0;  // the picture's top-left corner on the screen
    std::vector<uint8_t> inner;
};

// The inside of each visible Easy face (picture columns 24..39, rows 12..25,
// always opaque), read off the screen at the game's own cell positions.
std::vector<Cell> ReadFaces(const Canvas& shot) {
    ValArray faces;
    ValArrayDim(faces, 5, 3);
    std::vector<Cell> cells;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c) {
            const double x = CellScreenX(faces, c, r);
            if (CellHidden(x)) continue;
            Cell cell;
            cell.x = static_cast<int>(std::ceil(x));
            cell.y = static_cast<int>(RowScreenY(r));
            for (int y = 12; y <= 25; ++y)
                for (int i = 24; i <= 39; ++i) {
                    const Rgb p = shot.Get(std::clamp(cell.x + i, 0, shot.width - 1), cell.y + y);
                    cell.inner.insert(cell.inner.end(), {p.r, p.g, p.b});
                }
            cells.push_back(cell);
        }
    return cells;
}

bool Same(const Cell& a, const Cell& b) {
    for (size_t i = 0; i < a.inner.size(); ++i)
        if (std::abs(a.inner[i] - b.inner[i]) > 8) return false;
    return true;
}

int Fail(const char* why, pid_t game) {
    std::fprintf(stderr, "smoke: %s\n", why);
    if (lastShot.width > 0 && SaveArtifact("failed", lastShot))
        std::fprintf(stderr, "smoke: the last screenshot is %s/failed.png\n", folder.c_str());
    if (game > 0) kill(game, SIGKILL);
    return 1;
}

// How long any one step may take before the run gives up: generous, as a
// loaded machine can stall the program for seconds.
constexpr int kStepTimeoutMs = host::kHappensWithinMs;

// The three cells that show the same face, if the shot holds a whole field.
std::vector<Cell> FindTriple(const Canvas& shot) {
    const std::vector<Cell> cells = ReadFaces(shot);
    std::vector<Cell> triple;
    for (const Cell& a : cells) {
        int same = 0;
        for (const Cell& b : cells) same += Same(a, b);
        if (same == 3) triple.push_back(a);
    }
    if (cells.size() != 13 || triple.size() != 3) triple.clear();
    return triple;
}

bool SameCells(const std::vector<Cell>& a, const std::vector<Cell>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || !Same(a[i], b[i])) return false;
    return true;
}

// The inside of the face at the cell's place on the shot.
Cell FaceAt(const Canvas& shot, const Cell& cell) {
    Cell now = cell;
    now.inner.clear();
    for (int y = 12; y <= 25; ++y)
        for (int i = 24; i <= 39; ++i) {
            const Rgb p = shot.Get(std::clamp(cell.x + i, 0, shot.width - 1), cell.y + y);
            now.inner.insert(now.inner.end(), {p.r, p.g, p.b});
        }
    return now;
}

// The middle of the face on a player's badge whose card's top-left corner is
// at x, y (the card itself is translucent, so only the face is compared).
Cell BadgeFace(const Canvas& shot, int x, int y) {
    Cell face;
    for (int dy = 11; dy <= 20; ++dy)
        for (int dx = 10; dx <= 19; ++dx) {
            const Rgb p = shot.Get(x + dx, y + dy);
            face.inner.insert(face.inner.end(), {p.r, p.g, p.b});
        }
    return face;
}

// A shot that differs from the one before the key and has settled (two shots
// alike): the program took the key and drew what follows it.
auto ChangedAndSettled(const Canvas& before) {
    return [&before](const Canvas& previous, const Canvas& latest) {
        return !SameCanvas(latest, before) && SameCanvas(previous, latest);
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    folder = argv[2];
    if (!std::getenv("DISPLAY") || std::system("command -v xdotool >/dev/null && command -v xwd >/dev/null") != 0) {
        std::fprintf(stderr, "smoke: needs a display, xdotool and xwd\n");
        return 77;
    }
    std::system(("mkdir -p '" + folder + "/tmp'").c_str());
    setenv("TMPDIR", (folder + "/tmp").c_str(), 1);
    pid_t game = 0;
    char* gameArgv[] = {argv[1], nullptr};
    if (posix_spawn(&game, argv[1], nullptr, nullptr, gameArgv, environ) != 0) return Fail("cannot start", 0);

    std::string window = Run("timeout " + std::to_string(kStepTimeoutMs / 1000) +
                             " xdotool search --sync --onlyvisible --name '^Spotwen$' | head -1");
    while (!window.empty() && (window.back() == '\n')) window.pop_back();
    if (window.empty()) return Fail("no window", game);
    // Without a window manager SDL takes no pointer-root focus: give it explicitly.
    std::system(("xdotool windowfocus --sync " + window).c_str());

    // The first menu: its backdrop has replaced the black loading screen, and
    // the picture has settled.
    Canvas shot(1, 1, {});
    const bool menuShown = WaitForScreen(window, shot, kStepTimeoutMs, [](const Canvas& previous, const Canvas& latest) {
        return SameCanvas(previous, latest) && MostlyLit(latest);
    });
    if (!menuShown || !SaveArtifact("menu", shot)) return Fail("no menu on screen", game);

    // Players (opens on 2): up to 1; then picture, difficulty Easy, 1 round.
    // The program queues keys it has not read yet, so a key pressed during a
    // crossfade still reaches the next menu; waiting for each menu keeps the
    // run as a person plays it.
    for (const char* key : {"Up", "a", "a", "a"}) {
        const Canvas before = shot;
        std::system((std::string("xdotool key ") + key).c_str());
        if (!WaitForScreen(window, shot, kStepTimeoutMs, ChangedAndSettled(before)))
            return Fail("a menu did not answer its key", game);
    }
    std::system("xdotool key a");
    std::system(("xdotool mousemove --window " + window + " 2 2").c_str());

    // The field: thirteen faces, one of them three times, in the same place
    // on two shots (so not a frame of the slide-in).
    std::vector<Cell> triple;
    const bool fieldShown = WaitForScreen(window, shot, kStepTimeoutMs, [&triple](const Canvas& previous, const Canvas& latest) {
        triple = FindTriple(latest);
        return !triple.empty() && previous.width > 0 && SameCells(FindTriple(previous), triple);
    });
    if (!fieldShown) return Fail("the tripled face was not found", game);
    SaveArtifact("field", shot);
    const Cell badge = BadgeFace(shot, 16, 8);

    for (size_t i = 0; i < triple.size(); ++i) {
        const std::string at = std::to_string(triple[i].x + 32) + " " + std::to_string(triple[i].y + 18);
        std::system(("xdotool mousemove --window " + window + " " + at + " click 1").c_str());
        // The pointer stays on the face until the program has taken the
        // click: a picked face bobs, so its inside changes from shot to shot.
        const Cell& face = triple[i];
        const bool picked = WaitForScreen(window, shot, kStepTimeoutMs, [&face](const Canvas& previous, const Canvas& latest) {
            return previous.width > 0 && !Same(FaceAt(previous, face), FaceAt(latest, face));
        });
        if (!picked) return Fail("a click on the tripled face was not taken", game);
        if (i == 1) SaveArtifact("turn", shot);
    }
    std::system(("xdotool mousemove --window " + window + " 2 2").c_str());

    // 2 s after the pick, then the slide-out: the results, where the first
    // player's badge stands below the heading instead of at the board's corner.
    const bool resultsShown = WaitForScreen(window, shot, kStepTimeoutMs, [&badge](const Canvas& previous, const Canvas& latest) {
        return Same(BadgeFace(latest, 16, 48), badge) && !Same(BadgeFace(latest, 16, 8), badge) &&
               SameCanvas(previous, latest);
    });
    if (!resultsShown) return Fail("the results were not shown after the turn", game);
    SaveArtifact("results", shot);

    // A typed key starts a new game: the crossfade to the set-up menu begins.
    const Canvas results = shot;
    std::system("xdotool key a");
    if (!WaitForScreen(window, shot, kStepTimeoutMs,
                       [&results](const Canvas&, const Canvas& latest) { return !SameCanvas(latest, results); }))
        return Fail("a key on the results did not start a new game", game);
    std::system("xdotool key Escape");
    int status = 0;
    const bool ended = host::WaitUntil([&] { return waitpid(game, &status, WNOHANG) == game; }, kStepTimeoutMs, 100);
    if (!ended || !WIFEXITED(status)) return Fail("the program did not end on Escape", game);
    if (WEXITSTATUS(status) != 0) return Fail("exit code not 0", 0);
    std::printf("smoke: played one game; screenshots in %s\n", folder.c_str());
    return 0;
}
