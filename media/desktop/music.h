// Music and movies: looping music in a media window restarted by the engine
// clock, and the movie player. The frame step calls RunMusicCheck, shutdown
// calls ShutdownMusic.
#pragma once

#include "runtime/strval.h"

// Restarts looping music whose end time has passed (frame step, pause loop,
// input waits, movie loop).
void RunMusicCheck();
// Stops and closes the music window at program end.
void ShutdownMusic();

void PlayMusic(const StrVal& file);  // PLAYMUSIC
void StopMusic();
void SetMusicVolume(double volume);  // 0..1

// Plays a movie in the main window until its end, a key or a click (or loops
// until a key or click); 3 when the file is missing or cannot be shown.
int PlayMovieFile(StrVal& file, bool loop);
void PlayMovie(const StrVal& file);  // PLAYMOVIE
void LoopMovie(const StrVal& file);  // LOOPMOVIE
