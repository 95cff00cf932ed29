// Run-time errors and the single program end. A failing command records its
// number with SetRuntimeError; a fatal one then calls ProgramEnd, which never
// returns.
#pragma once

// Error numbers in use.
enum RuntimeError {
    kErrorNone = 0,
    kErrorFile = 3,
    kErrorArgument = 7,
    kErrorListOperation = 8,
    kErrorIndex = 9,
    kErrorDataPool = 20,
};

// Records code and the current line; never ends the program.
double SetRuntimeError(double code);
void SetSourcePosition(double file, double line);

// Tears the engine down, writes the end report and exits with code 0.
[[noreturn]] void ProgramEnd();
// END: error 0, then ProgramEnd.
[[noreturn]] void EndProgramNormally();
// Records code, then ProgramEnd: the fatal-error convention in one call.
[[noreturn]] void FatalRuntimeError(double code);

// The program end is installed by the program's life cycle (the desktop or
// handheld start-up). Tests install a handler that unwinds instead of exiting.
using ProgramEndHandler = void (*)();
void SetProgramEndHandler(ProgramEndHandler handler);
