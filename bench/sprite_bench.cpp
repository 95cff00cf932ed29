// N blended 32 x 32 sprites a frame through OpenGLRainbows::RenderSprite,
// next to the same workload through SDL2's own renderer (SDL_RenderCopy), with
// linear filtering (the engine's default smoothing) and with nearest texels.
// At fixed counts the two are measured in turns (engine, SDL, engine, ...) so
// that a change of machine load shows in every pair; each prints its time per
// frame and its own thread's CPU time per sprite. Where both end in the same
// software rasterizer the frame times can only be level; the CPU per sprite
// is the figure that carries to a real GPU. Run under xvfb-run -a.
#include <GL/gl.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "media/desktop/opengl_rainbows.h"
#include "media/desktop/texture_upload.h"
#include "media/rgba_image.h"
#include "platform/desktop/sdl_window_system.h"
#include "platform/window_system.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kSprite = 32;

intptr_t QuietWindowProc(WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

// A 32 x 32 picture with soft edges: alpha falls off towards the corners.
std::vector<uint8_t> SpritePixels() {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < kSprite; ++y)
        for (int x = 0; x < kSprite; ++x) {
            const int edge = std::min(std::min(x, y), std::min(kSprite - 1 - x, kSprite - 1 - y));
            rgba.insert(rgba.end(), {uint8_t(8 * x), uint8_t(8 * y), 180, uint8_t(std::min(255, 40 + 30 * edge))});
        }
    return rgba;
}

struct Position {
    float x, y;
};

std::vector<Position> Positions(int n) {
    std::vector<Position> p(n);
    uint32_t seed = 12345;
    for (Position& q : p) {
        seed = seed * 1664525u + 1013904223u;
        q.x = static_cast<float>((seed >> 8) % (kWidth - kSprite));
        seed = seed * 1664525u + 1013904223u;
        q.y = static_cast<float>((seed >> 8) % (kHeight - kSprite));
    }
    return p;
}

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Average milliseconds per frame over `frames` frames of n sprites; the
// calling thread's CPU milliseconds per frame into *cpuMs when given.
double MeasureFrames(const std::function<void(int)>& frame, int n, int frames, double* cpuMs = nullptr) {
    frame(n);  // warm up
    const double cpuStart = ThreadCpuMs();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) frame(n);
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (cpuMs) *cpuMs = (ThreadCpuMs() - cpuStart) / frames;
    return wall / frames;
}

struct Result {
    double frameMs = 0;
    double threadCpuMs = 0;  // the calling thread's own CPU time per frame
};

Result RunRenderer(const std::vector<uint8_t>& pixels, bool linear, int sprites, int frames) {
    platform::InstallSdlWindowSystem();
    SetGameWindowProc(QuietWindowProc);
    OpenGLRainbows renderer;
    if (!renderer.CreateGameWindow(0, kWidth, kHeight, 0, 60, 0)) {
        std::fprintf(stderr, "no game window (run under xvfb-run -a)\n");
        return {};
    }
    static bool named = false;
    if (!named) std::printf("GL renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    named = true;
    // Upload through the engine's own path: a picture file would only add I/O.
    RgbaImage image;
    SizeRgbaImage(image, kSprite, kSprite);
    std::copy(pixels.begin(), pixels.end(), image.pixels);
    SpriteRecord& slot = renderer.sprites[1];
    UploadImageTexture(image, 0, 0, 0, 0, &slot.texture, &slot.twinTexture, 0, 0);
    slot.textureWidth = slot.textureHeight = slot.imageWidth = slot.imageHeight = kSprite;

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    renderer.SetSmoothing(linear ? 1 : 0);
    const std::vector<Position> where = Positions(1 << 20);
    const auto frame = [&](int n) {
        glClear(GL_COLOR_BUFFER_BIT);
        for (int i = 0; i < n; ++i) renderer.RenderSprite(1, where[i].x, where[i].y);
        platform::Windows().SwapBuffers(renderer.window);
        glFinish();
    };
    Result result;
    result.frameMs = MeasureFrames(frame, sprites, frames, &result.threadCpuMs);
    return result;
}

Result RunSdlRenderer(const std::vector<uint8_t>& pixels, bool linear, int sprites, int frames) {
    // The engine's window set GL attributes (depth, stencil) for the whole
    // process; SDL's renderer gets the context SDL itself would ask for.
    SDL_GL_ResetAttributes();
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, linear ? "linear" : "nearest");
    SDL_Window* window = SDL_CreateWindow("bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight, 0);
    SDL_Renderer* sdl = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!sdl) {
        std::fprintf(stderr, "no SDL renderer: %s\n", SDL_GetError());
        return {};
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdl, &info);
    int depth = 0, stencil = 0;
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
    static bool named = false;
    if (!named) std::printf("SDL renderer: %s (depth %d, stencil %d bits)\n", info.name, depth, stencil);
    named = true;
    SDL_Texture* texture = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, kSprite, kSprite);
    SDL_UpdateTexture(texture, nullptr, pixels.data(), kSprite * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    const std::vector<Position> where = Positions(1 << 20);
    uint8_t probe[4] = {};
    const auto frame = [&](int n) {
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        for (int i = 0; i < n; ++i) {
            const SDL_Rect to{static_cast<int>(where[i].x), static_cast<int>(where[i].y), kSprite, kSprite};
            SDL_RenderCopy(sdl, texture, nullptr, &to);
        }
        SDL_RenderPresent(sdl);
        // Reading one pixel waits for the frame, as glFinish does on the other path.
        const SDL_Rect one{0, 0, 1, 1};
        SDL_RenderReadPixels(sdl, &one, SDL_PIXELFORMAT_ABGR8888, probe, 4);
    };
    Result result;
    result.frameMs = MeasureFrames(frame, sprites, frames, &result.threadCpuMs);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(sdl);
    SDL_DestroyWindow(window);
    return result;
}


double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Medians {
    double ourCpuMs = 0, sdlCpuMs = 0;  // own-thread CPU per frame
};

// Both renderers at one count, in turns; per round and the median of the rounds.
bool CompareAtCount(const std::vector<uint8_t>& pixels, bool linear, int sprites, Medians* medians) {
    constexpr int kRounds = 3;
    const int frames = std::max(30, 120000 / (sprites + 400));
    const char* filter = linear ? "linear" : "nearest";
    std::vector<double> ourFrame, ourCpu, sdlFrame, sdlCpu;
    for (int round = 0; round < kRounds; ++round) {
        const Result ours = RunRenderer(pixels, linear, sprites, frames);
        const Result sdl = RunSdlRenderer(pixels, linear, sprites, frames);
        if (ours.frameMs <= 0 || sdl.frameMs <= 0) return false;
        ourFrame.push_back(ours.frameMs);
        ourCpu.push_back(ours.threadCpuMs * 1000.0 / sprites);
        sdlFrame.push_back(sdl.frameMs);
        sdlCpu.push_back(sdl.threadCpuMs * 1000.0 / sprites);
        std::printf("  %-7s %5d sprites, round %d: RenderSprite %6.2f ms/frame, %.3f us CPU/sprite; "
                    "SDL_RenderCopy %6.2f ms/frame, %.3f us CPU/sprite\n",
                    filter, sprites, round + 1, ourFrame.back(), ourCpu.back(), sdlFrame.back(), sdlCpu.back());
    }
    std::printf("%-7s %5d sprites (median of %d, %d frames each): frame ms engine %.2f, SDL %.2f (SDL/engine %.2f); "
                "own-thread CPU us per sprite engine %.3f, SDL %.3f (SDL/engine %.2f)\n",
                filter, sprites, kRounds, frames, Median(ourFrame), Median(sdlFrame),
                Median(sdlFrame) / Median(ourFrame), Median(ourCpu), Median(sdlCpu), Median(sdlCpu) / Median(ourCpu));
    medians->ourCpuMs = Median(ourCpu) * sprites / 1000.0;
    medians->sdlCpuMs = Median(sdlCpu) * sprites / 1000.0;
    return true;
}

}  // namespace

// Sprite counts on the command line replace the default ones.
int main(int argc, char** argv) {
    const std::vector<uint8_t> pixels = SpritePixels();
    std::vector<int> counts = {250, 1000, 4000};
    if (argc > 1) {
        counts.clear();
        for (int i = 1; i < argc; ++i) counts.push_back(std::max(1, std::atoi(argv[i])));
    }
    for (bool linear : {true, false}) {
        std::vector<Medians> medians(counts.size());
        for (size_t i = 0; i < counts.size(); ++i)
            if (!CompareAtCount(pixels, linear, counts[i], &medians[i])) return 1;
        // The cost of one more sprite, without the frame's own (clear, swap, finish).
        const double more = counts.back() - counts.front();
        if (more > 0) {
            const double ours = (medians.back().ourCpuMs - medians.front().ourCpuMs) * 1000.0 / more;
            const double sdl = (medians.back().sdlCpuMs - medians.front().sdlCpuMs) * 1000.0 / more;
            std::printf("%-7s own-thread CPU us per added sprite (%d to %d): engine %.3f, SDL %.3f (SDL/engine %.2f)\n",
                        linear ? "linear" : "nearest", counts.front(), counts.back(), ours, sdl, sdl / ours);
        }
    }
    return 0;
}
