// The handheld's sound output: SDL_mixer 1.2 behind a few plain functions,
// so that the handheld code includes no SDL header. Channels are SDL_mixer's
// (-1 = every channel, or the first free one when playing); while the output
// is closed there are none: nothing plays and a volume answers 0.
#pragma once
#include <cstdint>

namespace device::mixer {

struct Chunk;  // one loaded sound effect
struct Music;  // one loaded piece of music

// Signed 16-bit little-endian samples.
constexpr uint16_t kFormatS16LSB = 0x8010;
constexpr int kAllChannels = -1;
constexpr int kMaxVolume = 128;

// True when the output opened.
bool OpenAudio(int frequency, uint16_t format, int channels, int chunkSamples);
void CloseAudio();
// The output's settings as opened; false while it is closed.
bool QueryAudio(int* frequency, uint16_t* format, int* channels);

// Sets a channel's volume (0..128; -1 only asks); answers the volume before.
int ChannelVolume(int channel, int volume);

// Null when the file cannot be read or decoded.
Chunk* LoadChunk(const char* path);
void FreeChunk(Chunk* chunk);
// Sets the chunk's volume (0..128; -1 only asks); answers the volume before.
int ChunkVolume(Chunk* chunk, int volume);
// Plays the chunk once on the first free channel; the channel, or -1.
int PlayChunk(Chunk* chunk);
// Whether the channel is busy (-1: whether any is).
bool Playing(int channel);
// Stops the channel (-1: every channel).
void Halt(int channel);

// Null when the file cannot be read or decoded.
Music* LoadMusic(const char* path);
void FreeMusic(Music* music);
// Plays the music, repeating for ever; false when it cannot start.
bool PlayMusicLooping(Music* music);
bool MusicPlaying();
// Sets the music volume (0..128; -1 only asks); answers the volume before.
int MusicVolume(int volume);

// The text of the last SDL error.
const char* LastError();

}  // namespace device::mixer
