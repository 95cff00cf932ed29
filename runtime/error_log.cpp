// The diagnostic log and debug output.
#include "runtime/error_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/host.h"
#include "platform/window_system.h"
#include "runtime/engine_state.h"

namespace {

// Each hook is null until its setter runs, and null selects the built-in behaviour in the
// functions below.
DebugOutputSink debugSink = nullptr;
ErrorLogSink errorLogSink = nullptr;
BreakpointHook breakpointHook = nullptr;
DebugPrinter installedPrinter = nullptr;

// An installed test sink counts as an attached debugger, so DebugPrint and SignalBreakpoint
// produce output under tests without a real debugger.
bool DebuggerAttached() { return debugSink != nullptr || host::DebuggerPresent(); }

void SendToDebugger(const char* text) {
    if (debugSink)
        debugSink(text);
    else
        host::DebuggerOutput(text);
}

// Loops because write may take fewer bytes than asked; a zero or negative return ends the loop
// with false, and AppendErrorLog does not look at the result.
bool WriteAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n <= 0) return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string ErrorLogPath() {
    const std::string folder = host::TempFolder();
    return folder.empty() ? std::string() : folder + "ErrorLog.txt";
}

void DeleteErrorLog() { unlink(ErrorLogPath().c_str()); }

void AppendErrorLog(const char* text) {
    if (!text) text = "NULL";
    if (errorLogSink) {
        errorLogSink(text);
        return;
    }
    std::string path = ErrorLogPath();
    if (path.empty()) return;  // no private folder for the log: the line is dropped
    // An open can fail while the file is held elsewhere; each failure waits 100 ms, so a line is
    // given up after five tries, about half a second.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Never follow a link planted in place of the log.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            host::GetClock().Sleep(100);
            continue;
        }
        WriteAll(fd, text, std::strlen(text));
        // The line ending is a second write after the text, so a failure between the two writes
        // leaves a line without its ending.
        WriteAll(fd, "\r\n", 2);
        close(fd);
        return;
    }
}

void SetDebugPrinter(DebugPrinter printer) { installedPrinter = printer; }

void DebugPrint(const StrVal& text) {
    if (installedPrinter) {
        installedPrinter(text);
        return;
    }
    if (!DebuggerAttached()) return;
    // The "TX" prefix marks plain text: "hello" is sent as "TXhello".
    std::string line = std::string("TX") + StrValCStr(text);
    SendToDebugger(line.c_str());
}

void SignalBreakpoint(int line) {
    if (!DebuggerAttached()) return;
    char text[32] = {0};
    std::snprintf(text, sizeof text, "BP%x", static_cast<unsigned>(line));
    if (engine.mainWindow && platform::HasWindowSystem()) platform::Windows().ShowWindow(engine.mainWindow, false);
    SendToDebugger(text);
    // paused is cleared before the hook runs, so the hook already sees the engine unpaused.
    engine.paused = 0;
    if (breakpointHook) breakpointHook();
}

void OpenDebugConsole() {}

void SetDebugOutputSink(DebugOutputSink sink) { debugSink = sink; }
void SetErrorLogSink(ErrorLogSink sink) { errorLogSink = sink; }
void SetBreakpointHook(BreakpointHook hook) { breakpointHook = hook; }
