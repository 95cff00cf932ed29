// Music on the handheld: one piece at a time through SDL_mixer's music
// player, which repeats it by itself. There are no movies on the handheld.
#include <cstdio>

#include "handheld/files/no_case_files.h"
#include "handheld/sound/sound_objects.h"
#include "media/commands/music_commands.h"
#include "platform/device/mixer.h"
#include "runtime/archive.h"
#include "runtime/convert.h"
#include "runtime/engine_state.h"

namespace mixer = device::mixer;

namespace {

mixer::Music* currentMusic = nullptr;
// The music's name, kept for the whole program as on the desktop.
StrVal musicName;

void MovieUnavailable() { std::printf("PLAYMOVIE + LOOPMOVIE only on Win32\n"); }

}  // namespace

// SDL_mixer repeats the piece by itself: nothing to restart.
void RunMusicCheck() {}

void StopMusic() {
  engine.musicVolume = -1.0;
  mixer::FreeMusic(currentMusic);
  currentMusic = nullptr;
}

void StopMusicAtShutdown() { StopMusic(); }

void SetMusicVolume(double volume) {
  if (volume == engine.musicVolume) return;
  engine.musicVolume = volume;
  mixer::MusicVolume(DoubleToInt(volume * mixer::kMaxVolume));
}

void PlayMusic(const StrVal& file) {
  StopMusic();
  musicName = file;
  char* name = StrValBuffer(musicName, kArchivePathSize);
  if (!ResolveMediaFile(engine.musicArchive, name, name)) {
    StrValRecount(musicName);
    return;
  }
  StrValRecount(musicName);
  char found[kNoCaseNameSize];
  if (GetNoCaseName4Input(StrValCStr(musicName), found)) currentMusic = mixer::LoadMusic(found);
  if (!currentMusic) {
    std::printf("PLAYMUSIC:\n%s\n", mixer::LastError());
  } else {
    mixer::PlayMusicLooping(currentMusic);
    mixer::MusicVolume(mixer::kMaxVolume);
  }
  if (engine.musicVolume != 1.0) {
    engine.musicVolume = 1.0;
    mixer::MusicVolume(mixer::kMaxVolume);
  }
  engine.paused = 0;
}

int PlayMovieFile(StrVal&, bool) {
  MovieUnavailable();
  return 0;
}

void PlayMovie(const StrVal&) { MovieUnavailable(); }
void LoopMovie(const StrVal&) { MovieUnavailable(); }
