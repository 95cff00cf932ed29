// The diagnostic log "ErrorLog.txt" in the temporary folder, and debug output
// to an attached debugger.
#pragma once

#include <string>

#include "runtime/strval.h"

// Appends text and "\r\n"; a null text is written as "NULL". Up to five
// opens 100 ms apart; a line that cannot be written is dropped silently.
void AppendErrorLog(const char* text);
// A program without a log file (the handheld) sends every line here instead.
using ErrorLogSink = void (*)(const char* text);
void SetErrorLogSink(ErrorLogSink sink);
// Deletes the log (start-up keeps only the current run's lines).
void DeleteErrorLog();
// "ErrorLog.txt" in the temporary folder; empty when there is none.
std::string ErrorLogPath();

// "TX" and the text to an attached debugger; nothing without one.
void DebugPrint(const StrVal& text);
// A program whose debug output differs (the handheld prints every text to
// standard output) installs its own; null restores the one above.
using DebugPrinter = void (*)(const StrVal& text);
void SetDebugPrinter(DebugPrinter printer);
// "BP" and the line in lower-case hex to an attached debugger, then unpauses.
void SignalBreakpoint(int line);
// Standard input and output are already bound to the terminal here.
void OpenDebugConsole();

// Tests observe debug output through a sink that also stands for a debugger.
using DebugOutputSink = void (*)(const char* text);
void SetDebugOutputSink(DebugOutputSink sink);

// What SignalBreakpoint does to the input after its output (a fresh keyboard
// poll and mouse sample); the life cycle installs it.
using BreakpointHook = void (*)();
void SetBreakpointHook(BreakpointHook hook);
