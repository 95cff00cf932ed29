// The real-time smoke test: starts the real program and plays one game as a
// person would, through the X server: xdotool presses keys in the menus and
// clicks the tripled face, which it finds by comparing the faces on a
// screenshot (xwd). Saves the menu, a turn and the results as PNG artifacts.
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
#include "tools/assetgen/canvas.h"

extern char** environ;

namespace {

std::string folder;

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
// depth 24 gives it); also written as <name>.png.
bool Screenshot(const std::string& window, const std::string& name, Canvas& out) {
    const std::string xwdFile = folder + "/" + name + ".xwd";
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
    return WritePngRgb(folder + "/" + name + ".png", out);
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
    if (game > 0) kill(game, SIGKILL);
    return 1;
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

    std::string window = Run("timeout 20 xdotool search --sync --name '^Spotwen$' | head -1");
    while (!window.empty() && (window.back() == '\n')) window.pop_back();
    if (window.empty()) return Fail("no window", game);
    // Without a window manager SDL takes no pointer-root focus: give it explicitly.
    std::system(("xdotool windowfocus --sync " + window).c_str());
    Pause(2500);

    Canvas shot(1, 1, {});
    if (!Screenshot(window, "menu", shot)) return Fail("no menu screenshot", game);
    // Players (opens on 2): up to 1; then picture, difficulty Easy, 1 round.
    std::system("xdotool key Up");
    Pause(300);
    for (int menu = 0; menu < 4; ++menu) {
        std::system("xdotool key a");
        Pause(2200);
    }
    std::system(("xdotool mousemove --window " + window + " 2 2").c_str());
    Pause(800);
    if (!Screenshot(window, "field", shot)) return Fail("no field screenshot", game);

    const std::vector<Cell> cells = ReadFaces(shot);
    std::vector<const Cell*> triple;
    for (const Cell& a : cells) {
        int same = 0;
        for (const Cell& b : cells) same += Same(a, b);
        if (same == 3) triple.push_back(&a);
    }
    if (cells.size() != 13 || triple.size() != 3) return Fail("the tripled face was not found", game);

    for (size_t i = 0; i < triple.size(); ++i) {
        const std::string at = std::to_string(triple[i]->x + 32) + " " + std::to_string(triple[i]->y + 18);
        std::system(("xdotool mousemove --window " + window + " " + at + " click 1").c_str());
        Pause(300);
        if (i == 1 && !Screenshot(window, "turn", shot)) return Fail("no turn screenshot", game);
    }
    std::system(("xdotool mousemove --window " + window + " 2 2").c_str());
    // 2 s after the pick, then the 2 s slide-out: the results.
    Pause(5000);
    if (!Screenshot(window, "results", shot)) return Fail("no results screenshot", game);
    // The results show no faces where the field was.
    const std::vector<Cell> after = ReadFaces(shot);
    int unchanged = 0;
    for (size_t i = 0; i < cells.size(); ++i) unchanged += Same(cells[i], after[i]);
    if (unchanged > 2) return Fail("the board is still on screen instead of the results", game);

    std::system("xdotool key a");
    Pause(2500);
    std::system("xdotool key Escape");
    int status = 0;
    for (int i = 0; i < 100 && waitpid(game, &status, WNOHANG) == 0; ++i) Pause(100);
    if (!WIFEXITED(status)) return Fail("the program did not end on Escape", game);
    if (WEXITSTATUS(status) != 0) return Fail("exit code not 0", 0);
    std::printf("smoke: played one game; screenshots in %s\n", folder.c_str());
    return 0;
}
