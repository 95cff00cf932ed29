// Music and movies.
#include "media/desktop/music.h"

void RunMusicCheck() {}
void ShutdownMusic() {}
void PlayMusic(StrVal&) {}
void StopMusic() {}
void SetMusicVolume(double) {}
int PlayMovieFile(StrVal&, bool) { return 3; }
void PlayMovie(const StrVal&) {}
void LoopMovie(const StrVal&) {}
