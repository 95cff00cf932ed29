// Default hooks: the engine's media lookup, the renderer's clock and message
// pump, no input (until the input commands are wired in), and the music and
// movie players over the engine's renderer and sound output.
#include "media/desktop/media_hooks.h"

#include "media/desktop/movie_window.h"
#include "media/desktop/music_window.h"
#include "media/desktop/opengl_rainbows.h"
#include "media/desktop/sound_device.h"
#include "platform/host.h"
#include "runtime/archive.h"
#include "runtime/engine_state.h"

namespace {

bool pointerShown = false;

// The engine clock as the frame step reads it: the renderer's, else the host's.
double EngineTimerMs() {
    if (engine.renderer) return engine.renderer->NowMs() - engine.startMs;
    host::Clock& clock = host::GetClock();
    const int64_t frequency = clock.Frequency();
    const double raw = frequency > 0 ? static_cast<double>(clock.Counter()) * 1000.0 /
                                           static_cast<double>(frequency)
                                     : static_cast<double>(clock.TickMs());
    return raw - engine.startMs;
}

bool NoInput() { return false; }
// A close request ends the program from inside the pump itself.
bool PumpMessages() { return engine.renderer ? engine.renderer->DispatchPendingMessages() != 0 : true; }
bool PointerShown() { return pointerShown; }
void ShowPointer(bool visible) { pointerShown = visible; }

void EngineClientSize(int32_t* width, int32_t* height) {
    *width = engine.width;
    *height = engine.height;
}

MediaWindow* OpenEngineMusic(const char* path) {
    return engine.soundDevice ? OpenMusicWindow(engine.soundDevice->Mixer(), path) : nullptr;
}

// The movie draws into the renderer's window, which is the main window.
MediaWindow* OpenEngineMovie(const char* path, WindowHandle) {
    return MovieWindow::Open(engine.renderer, engine.soundDevice ? engine.soundDevice->Mixer() : nullptr, path);
}

MediaHooks Defaults() {
    MediaHooks hooks{};
    hooks.resolveMediaFile = ResolveMediaFile;
    hooks.timerMs = EngineTimerMs;
    hooks.typedCharPending = NoInput;
    hooks.anyMouseButtonDown = NoInput;
    hooks.closeKeysDown = NoInput;
    hooks.dispatchPendingMessages = PumpMessages;
    hooks.pointerVisible = PointerShown;
    hooks.showMousePointer = ShowPointer;
    hooks.clientSize = EngineClientSize;
    hooks.openMusicWindow = OpenEngineMusic;
    hooks.openMovieWindow = OpenEngineMovie;
    return hooks;
}

MediaHooks hooks = Defaults();

}  // namespace

MediaHooks& GetMediaHooks() { return hooks; }

void ResetMediaHooks() {
    hooks = Defaults();
    pointerShown = false;
}
