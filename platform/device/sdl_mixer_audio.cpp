// The sound output over SDL_mixer 1.2. SDL_mixer mixes on SDL's audio
// thread and does its own locking; these functions run on the main thread.
#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/device/mixer.h"

namespace device::mixer {

struct Chunk {
  Mix_Chunk* chunk;
};
struct Music {
  Mix_Music* music;
};

namespace {

// SDL_mixer frees its channels when the output closes but keeps their count,
// so the channel functions ask first whether the output is open.
bool Opened() { return Mix_QuerySpec(nullptr, nullptr, nullptr) != 0; }

}  // namespace

bool OpenAudio(int frequency, uint16_t format, int channels, int chunkSamples) {
  const bool wasStarted = SDL_WasInit(SDL_INIT_AUDIO) != 0;
  if (Mix_OpenAudio(frequency, format, channels, chunkSamples) == 0) return true;
  // SDL starts its audio part even when no driver is found and only the
  // closing of an open output stops it; stopped here, a later open looks
  // for a driver again.
  if (!wasStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return false;
}

void CloseAudio() { Mix_CloseAudio(); }

bool QueryAudio(int* frequency, uint16_t* format, int* channels) {
  Uint16 sampleFormat = 0;
  if (Mix_QuerySpec(frequency, &sampleFormat, channels) == 0) return false;
  *format = sampleFormat;
  return true;
}

int ChannelVolume(int channel, int volume) { return Opened() ? Mix_Volume(channel, volume) : 0; }

Chunk* LoadChunk(const char* path) {
  SDL_RWops* stream = path ? SDL_RWFromFile(path, "rb") : nullptr;
  if (!stream) return nullptr;
  // The loader frees the stream, also when it fails.
  Mix_Chunk* chunk = Mix_LoadWAV_RW(stream, 1);
  return chunk ? new Chunk{chunk} : nullptr;
}

void FreeChunk(Chunk* chunk) {
  if (!chunk) return;
  Mix_FreeChunk(chunk->chunk);
  delete chunk;
}

int ChunkVolume(Chunk* chunk, int volume) { return chunk ? Mix_VolumeChunk(chunk->chunk, volume) : -1; }

int PlayChunk(Chunk* chunk) { return chunk && Opened() ? Mix_PlayChannelTimed(-1, chunk->chunk, 0, -1) : -1; }

bool Playing(int channel) { return Opened() && Mix_Playing(channel) != 0; }

void Halt(int channel) {
  if (Opened()) Mix_HaltChannel(channel);
}

Music* LoadMusic(const char* path) {
  Mix_Music* music = path ? Mix_LoadMUS(path) : nullptr;
  return music ? new Music{music} : nullptr;
}

void FreeMusic(Music* music) {
  if (!music) return;
  Mix_FreeMusic(music->music);
  delete music;
}

bool PlayMusicLooping(Music* music) { return music && Mix_PlayMusic(music->music, -1) == 0; }

bool MusicPlaying() { return Mix_PlayingMusic() != 0; }

int MusicVolume(int volume) { return Mix_VolumeMusic(volume); }

const char* LastError() { return SDL_GetError(); }

}  // namespace device::mixer
