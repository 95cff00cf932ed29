// The handheld's music as the shared input commands and the life cycle see
// it: the music loops by itself, so the music check has nothing to do.
#pragma once

inline void RunMusicCheck() {}
