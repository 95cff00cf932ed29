// Music and movies on the desktop: looping music in a media window restarted
// by the engine clock, and the movie player (the commands are declared in
// media/commands/music_commands.h). Shutdown calls ShutdownMusic.
#pragma once

// Stops and closes the music window at program end.
void ShutdownMusic();
