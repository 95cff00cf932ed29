// Sprites per frame at 60 fps: N blended 32 x 32 sprites drawn each frame
// through OpenGLRainbows::RenderSprite, next to the same workload through
// SDL2's own renderer (SDL_RenderCopy) in the same run, both with linear
// filtering (the engine's default smoothing) and with nearest texels. For each
// the largest N whose frames average at most 1000/60 ms is found by bisection
// on short runs, then confirmed over 300 frames. Run under xvfb-run -a.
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
constexpr double kFrameBudgetMs = 1000.0 / 60.0;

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

// Largest n whose frames fit the 60 fps budget.
int SpritesAt60(const std::function<void(int)>& frame) {
    int low = 0, high = 256;
    while (MeasureFrames(frame, high, 20) <= kFrameBudgetMs && high < (1 << 20)) {
        low = high;
        high *= 2;
    }
    while (high - low > std::max(8, low / 50)) {
        const int mid = (low + high) / 2;
        if (MeasureFrames(frame, mid, 30) <= kFrameBudgetMs) low = mid; else high = mid;
    }
    return low;
}

struct Result {
    int sprites = 0;
    double confirmMs = 0;
    double threadCpuMs = 0;  // the calling thread's own CPU time per frame
};

// What to measure with a renderer's frame: the bisection above, or with a
// fixed count (command line) the milliseconds of 300 frames.
using Measure = std::function<Result(const std::function<void(int)>&)>;

Result FindSpritesAt60(const std::function<void(int)>& frame) {
    Result result;
    result.sprites = SpritesAt60(frame);
    result.confirmMs = MeasureFrames(frame, result.sprites, 300);
    return result;
}

Result RunRenderer(const std::vector<uint8_t>& pixels, bool linear, const Measure& measure) {
    platform::InstallSdlWindowSystem();
    SetGameWindowProc(QuietWindowProc);
    OpenGLRainbows renderer;
    if (!renderer.CreateGameWindow(0, kWidth, kHeight, 0, 60, 0)) {
        std::fprintf(stderr, "no game window (run under xvfb-run -a)\n");
        return {};
    }
    std::printf("GL renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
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
    return measure(frame);
}

Result RunSdlRenderer(const std::vector<uint8_t>& pixels, bool linear, const Measure& measure) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, linear ? "linear" : "nearest");
    SDL_Window* window = SDL_CreateWindow("bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight, 0);
    SDL_Renderer* sdl = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!sdl) {
        std::fprintf(stderr, "no SDL renderer: %s\n", SDL_GetError());
        return {};
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdl, &info);
    std::printf("SDL renderer: %s\n", info.name);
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
    const Result result = measure(frame);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(sdl);
    SDL_DestroyWindow(window);
    return result;
}

}  // namespace

// With a sprite count on the command line: both renderers at that count,
// measured in turns (engine, SDL, engine, ...) so that a change of machine
// load between them shows in every pair instead of skewing one figure.
int CompareAtFixedCount(const std::vector<uint8_t>& pixels, int sprites) {
    constexpr int kRounds = 3;
    const Measure fixed = [sprites](const std::function<void(int)>& frame) {
        Result result{sprites, 0, 0};
        result.confirmMs = MeasureFrames(frame, sprites, 300, &result.threadCpuMs);
        return result;
    };
    for (bool linear : {true, false}) {
        const char* filter = linear ? "linear" : "nearest";
        for (int round = 0; round < kRounds; ++round) {
            const Result ours = RunRenderer(pixels, linear, fixed);
            const Result sdl = RunSdlRenderer(pixels, linear, fixed);
            if (ours.confirmMs <= 0 || sdl.confirmMs <= 0) return 1;
            std::printf("%-7s %d sprites, ms per frame: RenderSprite %.2f (own thread %.2f), "
                        "SDL_RenderCopy %.2f (own thread %.2f); SDL/engine %.2f\n",
                        filter, sprites, ours.confirmMs, ours.threadCpuMs, sdl.confirmMs, sdl.threadCpuMs,
                        sdl.confirmMs / ours.confirmMs);
        }
    }
    return 0;
}

int main(int argc, char** argv) {
    const std::vector<uint8_t> pixels = SpritePixels();
    if (argc > 1) return CompareAtFixedCount(pixels, std::max(1, std::atoi(argv[1])));
    bool ok = true;
    for (bool linear : {true, false}) {
        const Result ours = RunRenderer(pixels, linear, FindSpritesAt60);
        const Result sdl = RunSdlRenderer(pixels, linear, FindSpritesAt60);
        const char* filter = linear ? "linear" : "nearest";
        std::printf("%-7s OpenGLRainbows::RenderSprite: %5d sprites per frame at 60 fps (300 frames: %.2f ms each)\n",
                    filter, ours.sprites, ours.confirmMs);
        std::printf("%-7s SDL_RenderCopy:               %5d sprites per frame at 60 fps (300 frames: %.2f ms each)\n",
                    filter, sdl.sprites, sdl.confirmMs);
        if (sdl.sprites > 0) std::printf("%-7s ratio: %.2f\n", filter, static_cast<double>(ours.sprites) / sdl.sprites);
        ok = ok && ours.sprites > 0 && sdl.sprites > 0;
    }
    return ok ? 0 : 1;
}
