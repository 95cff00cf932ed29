// The handheld program's own life cycle: its program end (installed as the
// engine's ProgramEnd and, through atexit, run on any other normal exit),
// the hand-over to the device's menu program, and the renderer's clock.
#pragma once

#include <string>

// Installs the handheld program end as the engine's ProgramEnd and sends the
// diagnostic log's lines to standard output.
void InstallHandheldProgramEnd();
// The atexit form: runs the program end's steps once, never exit itself.
void ProgramEndAtExit();
// The menu chain: each attempt replaces the process when it succeeds.
void StartMenuProgram();
// The engine's raw clock: the renderer's time-of-day milliseconds (0 before
// the renderer exists).
double RawClockMs();
