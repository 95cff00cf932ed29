// Frame pacing under a real window: 600 frames at 60 fps. Prints how late
// each frame was released against its deadline (median and 99th percentile)
// and the process CPU time. Run under Xvfb: xvfb-run -a ./bench_frame_pacing
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "media/desktop/opengl_rainbows.h"
#include "platform/desktop/sdl_window_system.h"

namespace {
intptr_t IgnoreMessages(WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
}  // namespace

int main() {
    platform::InstallSdlWindowSystem();
    SetGameWindowProc(IgnoreMessages);
    OpenGLRainbows renderer;
    if (!renderer.CreateGameWindow(0, 320, 240, 0, 60, 0)) {
        std::fprintf(stderr, "no window (run under xvfb-run)\n");
        return 1;
    }
    const int frames = 600;
    std::vector<double> lateness;
    lateness.reserve(frames);
    renderer.SwapBuffersAndPace();
    double cpuStart = CpuSeconds();
    double wallStart = renderer.NowMs();
    for (int i = 0; i < frames; ++i) {
        double deadline = renderer.nextFrameTime;
        renderer.SwapBuffersAndPace();
        lateness.push_back(renderer.NowMs() - deadline);
    }
    double wall = (renderer.NowMs() - wallStart) / 1000.0;
    double cpu = CpuSeconds() - cpuStart;
    std::sort(lateness.begin(), lateness.end());
    std::printf("frames: %d at 60 fps, wall %.3f s\n", frames, wall);
    std::printf("release lateness: median %.4f ms, p99 %.4f ms, max %.4f ms\n", lateness[frames / 2],
                lateness[frames * 99 / 100], lateness.back());
    std::printf("process CPU time: %.3f s (busy wait by design)\n", cpu);
    return 0;
}
