// The music and movie commands and the music check; each program implements
// them over its own player (media/desktop/, handheld/sound/).
#pragma once

#include "runtime/strval.h"

// Restarts looping music that has played through (frame step, pause loop,
// input waits, movie loop); nothing where the music loops by itself.
void RunMusicCheck();

void PlayMusic(const StrVal& file);  // PLAYMUSIC
void StopMusic();
void SetMusicVolume(double volume);  // 0..1

// Plays a movie in the main window until its end, a key or a click (or loops
// until a key or click); 3 when the file is missing or cannot be shown.
int PlayMovieFile(StrVal& file, bool loop);
void PlayMovie(const StrVal& file);  // PLAYMOVIE
void LoopMovie(const StrVal& file);  // LOOPMOVIE
