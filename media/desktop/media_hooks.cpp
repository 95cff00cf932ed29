// Default hooks: files on disk only, the host clock, no input, and the WAV
// music player. Movies need a decoder this build does not have, so the
// default movie window never opens.
#include "media/desktop/media_hooks.h"

#include <sys/stat.h>

#include <cstring>

#include "media/desktop/music_window.h"
#include "media/desktop/sound_device.h"
#include "platform/host.h"
#include "runtime/engine_state.h"

namespace {

bool pointerShown = false;

int PlainFileOnly(ArchiveReader*, const char* requested, char* out) {
    struct stat info {};
    if (!requested || stat(host::NativePath(requested).c_str(), &info) != 0) return 0;
    if (out != requested) std::memmove(out, requested, std::strlen(requested) + 1);
    return 1;
}

double HostTimerMs() {
    host::Clock& clock = host::GetClock();
    const int64_t frequency = clock.Frequency();
    const double raw = frequency > 0 ? static_cast<double>(clock.Counter()) * 1000.0 /
                                           static_cast<double>(frequency)
                                     : static_cast<double>(clock.TickMs());
    return raw - engine.startMs;
}

bool NoInput() { return false; }
bool KeepRunning() { return true; }
bool PointerShown() { return pointerShown; }
void ShowPointer(bool visible) { pointerShown = visible; }

void EngineClientSize(int32_t* width, int32_t* height) {
    *width = engine.width;
    *height = engine.height;
}

MediaWindow* OpenEngineMusic(const char* path) {
    return engine.soundDevice ? OpenMusicWindow(engine.soundDevice->Mixer(), path) : nullptr;
}

MediaWindow* NoMovie(const char*, WindowHandle) { return nullptr; }

MediaHooks Defaults() {
    MediaHooks hooks{};
    hooks.resolveMediaFile = PlainFileOnly;
    hooks.timerMs = HostTimerMs;
    hooks.typedCharPending = NoInput;
    hooks.anyMouseButtonDown = NoInput;
    hooks.dispatchPendingMessages = KeepRunning;
    hooks.pointerVisible = PointerShown;
    hooks.showMousePointer = ShowPointer;
    hooks.clientSize = EngineClientSize;
    hooks.openMusicWindow = OpenEngineMusic;
    hooks.openMovieWindow = NoMovie;
    return hooks;
}

MediaHooks hooks = Defaults();

}  // namespace

MediaHooks& GetMediaHooks() { return hooks; }

void ResetMediaHooks() {
    hooks = Defaults();
    pointerShown = false;
}
