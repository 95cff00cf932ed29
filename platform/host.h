// Host services the engine needs from the operating system: the clock,
// sleeping, the module path, the temporary folder, the current folder,
// and debugger output (shared libraries are in shared_library.h). The
// default back-end is POSIX; tests replace the clock with one they control.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// A monotonic high-resolution counter, as the engine's frame clock reads it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t Counter() = 0;     // counts since an arbitrary origin
    virtual int64_t Frequency() = 0;   // counts per second; 0 if there is no counter
    virtual uint32_t TickMs() = 0;     // milliseconds since system start (the fallback clock)
    virtual void Sleep(uint32_t ms) = 0;
};

Clock& GetClock();
// Installs a clock (tests); null restores the system clock.
void SetClock(Clock* clock);

// The program's own file name, with '\' separators as the desktop engine
// expects them (file functions accept either separator).
std::string ModuleFileName();
// The temporary folder with a trailing separator: $TMPDIR when set, else a
// private folder in /tmp (PrivateTempFolder); empty when none can be made.
std::string TempFolder();
// The private folder inside shared (which ends in '/'): "spotwen-<uid>/" when
// it is ours alone, made with mode 0700 when missing; else a fresh folder
// made by mkdtemp (mode 0700) and kept in fresh, which later calls reuse;
// empty when neither can be had.
std::string PrivateTempFolder(const std::string& shared, std::string& fresh);
// PrivateTempFolder for this process (TempFolder passes "/tmp/"): a fresh
// folder is made once for the whole process, whichever thread asks first,
// and removed with its contents when the process exits.
std::string ProcessTempFolder(const std::string& shared);
bool SetCurrentFolder(const std::string& path);
// Turns '\' into '/' so engine paths reach the file system.
std::string NativePath(const std::string& enginePath);
// Resolves an existing file or folder name without regard to letter case,
// component by component; a name that does not exist comes back unchanged.
std::string ResolveCase(const std::string& nativePath);

bool DebuggerPresent();
void DebuggerOutput(const char* text);

// Timer resolution requests exist on the replaced platform; nothing to do here.
inline void TimeBeginPeriod(uint32_t) {}
inline void TimeEndPeriod(uint32_t) {}

}  // namespace host
