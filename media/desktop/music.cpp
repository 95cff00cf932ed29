// Music loops by the engine clock: PLAYMUSIC records when the piece ends and
// the music check restarts it from the start once that time has passed and
// its sound has run out; a length stated wrongly gives way to the one that
// really played. The movie player runs its own loop until the movie ends or a
// key or click.
#include "media/desktop/music.h"

#include <algorithm>

#include "media/commands/music_commands.h"
#include "media/desktop/media_hooks.h"
#include "media/desktop/media_window.h"
#include "runtime/convert.h"
#include "runtime/engine_state.h"
#include "runtime/errors.h"

namespace {

// Restarting more often than this would stutter a piece of unknown or tiny length.
constexpr int32_t kShortestLoopMs = 500;

// The engine's music name: one text for the whole run.
StrVal& MusicName() {
    static StrVal name;
    return name;
}

MediaWindow* CurrentMusic() { return reinterpret_cast<MediaWindow*>(engine.musicWindow); }

// The engine clock when the current pass of the music started.
double passStartMs = 0;

void CloseMusicWindow() {
    if (MediaWindow* window = CurrentMusic()) {
        window->Stop();
        delete window;
    }
    engine.musicWindow = 0;
}

void SetNextRestart(MediaWindow* window) {
    const int32_t length = std::max(window->Length(), kShortestLoopMs);
    passStartMs = GetMediaHooks().timerMs();
    engine.musicEndTime = passStartMs + length;
}

bool InputPending(const MediaHooks& hooks) {
    return hooks.typedCharPending() || hooks.anyMouseButtonDown();
}

// Scaled to fit the client area, keeping the picture's shape, and centred.
MediaRect FitMovie(const MediaRect& source, int32_t clientWidth, int32_t clientHeight) {
    const int32_t sourceWidth = source.right - source.left;
    const int32_t sourceHeight = source.bottom - source.top;
    MediaRect dest;
    if (sourceWidth <= 0 || sourceHeight <= 0) {
        // Nothing to scale (a movie without a picture): the whole client area.
        dest.right = clientWidth;
        dest.bottom = clientHeight;
        return dest;
    }
    const double scale = std::min(static_cast<double>(clientWidth) / sourceWidth,
                                  static_cast<double>(clientHeight) / sourceHeight);
    dest.right = DoubleToInt(sourceWidth * scale);
    dest.bottom = DoubleToInt(sourceHeight * scale);
    const int32_t dx = (clientWidth - dest.right) / 2;
    const int32_t dy = (clientHeight - dest.bottom) / 2;
    dest.left += dx;
    dest.right += dx;
    dest.top += dy;
    dest.bottom += dy;
    return dest;
}

}  // namespace

void StopMusic() {
    engine.musicVolume = -1.0;
    engine.musicEndTime = 0;
    CloseMusicWindow();
}

void ShutdownMusic() { StopMusic(); }

void RunMusicCheck() {
    if (!(engine.musicEndTime > 0)) return;
    MediaWindow* window = CurrentMusic();
    if (!window) {
        engine.musicEndTime = 0;
        return;
    }
    const double now = GetMediaHooks().timerMs();
    const bool ended = window->Ended();
    // Played out, the piece knows the length that really decoded: a header
    // stating more ends the pass early, one stating less already let it run on.
    if (ended) engine.musicEndTime = passStartMs + std::max(window->Length(), kShortestLoopMs);
    if (now < engine.musicEndTime) return;
    if (!ended) {
        // Still playing past the stated end: look again a little later.
        engine.musicEndTime = now + kShortestLoopMs;
        return;
    }
    SetNextRestart(window);
    window->Play();
    window->SeekToStart();
    window->Play();
}

void PlayMusic(const StrVal& file) {
    StopMusic();
    MediaHooks& hooks = GetMediaHooks();
    StrVal& name = MusicName();
    name = file;
    char* path = StrValBuffer(name, 1024);
    if (!hooks.resolveMediaFile(engine.musicArchive, path, path)) return;
    StrValRecount(name);

    // Opening the player may take the pointer; hide it meanwhile and put it back after.
    const bool wasVisible = hooks.pointerVisible();
    hooks.showMousePointer(false);
    MediaWindow* window = hooks.openMusicWindow(StrValCStr(name));
    if (window) {
        engine.musicWindow = reinterpret_cast<WindowHandle>(window);
        // Without a player there is nothing to restart, so no end time either.
        SetNextRestart(window);
        window->SeekToStart();
        window->Play();
    }
    hooks.showMousePointer(wasVisible);
    if (engine.musicVolume != 1.0) {
        engine.musicVolume = 1.0;
        if (window) window->SetVolume(1000);
    }
    engine.paused = 0;
    if (!hooks.pointerVisible()) {
        hooks.showMousePointer(true);
        hooks.showMousePointer(false);
    }
}

void SetMusicVolume(double volume) {
    if (volume == engine.musicVolume) return;
    engine.musicVolume = volume;
    if (MediaWindow* window = CurrentMusic()) window->SetVolume(DoubleToInt(volume * 1000.0));
}

int PlayMovieFile(StrVal& file, bool loop) {
    MediaHooks& hooks = GetMediaHooks();
    char* path = StrValBuffer(file, 1024);
    if (!hooks.resolveMediaFile(engine.musicArchive, path, path)) return 3;
    StrValRecount(file);
    MediaWindow* window = hooks.openMovieWindow(StrValCStr(file), engine.mainWindow);
    if (!window) return 3;

    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    hooks.clientSize(&clientWidth, &clientHeight);
    window->PutDestRect(FitMovie(window->SourceRect(), clientWidth, clientHeight));

    // The key or click that started the movie must be let go first.
    while (InputPending(hooks)) {
    }
    // The movie ends when everything in it has played, not at the length
    // its header states.
    if (window->Play() == 0) {
        for (;;) {
            const bool ended = window->Ended();
            if (InputPending(hooks)) break;
            // The frame step does not run during a movie: its Alt+F4 rule is checked here.
            if (hooks.closeKeysDown()) {
                window->Stop();
                delete window;
                EndProgramNormally();
            }
            RunMusicCheck();
            if (!hooks.dispatchPendingMessages()) {
                window->Stop();
                delete window;
                ProgramEnd();
            }
            window->Present();
            if (ended) {
                if (!loop) break;
                window->SeekToStart();
                window->Play();
            }
        }
    }
    window->Stop();
    delete window;
    return 0;
}

void PlayMovie(const StrVal& file) {
    StrVal copy(file);
    PlayMovieFile(copy, false);
}

void LoopMovie(const StrVal& file) {
    StrVal copy(file);
    PlayMovieFile(copy, true);
}
