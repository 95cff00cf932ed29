// The process's resident memory as the system reports it, for tests that
// check a file of any size is handled in bounded memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace memprobe {

// A "Vm...:" line of /proc/self/status in KB; -1 when it cannot be read.
inline int64_t StatusKb(const char* field) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    int64_t kb = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, length) == 0) kb = std::atoll(line + length);
    std::fclose(status);
    return kb;
}

inline int64_t ResidentKb() { return StatusKb("VmRSS:"); }
// The peak since the last ResetPeakResident.
inline int64_t PeakResidentKb() { return StatusKb("VmHWM:"); }

// False when the system does not let the peak be reset (then it cannot be measured).
inline bool ResetPeakResident() {
    std::FILE* clear = std::fopen("/proc/self/clear_refs", "w");
    if (!clear) return false;
    const bool written = std::fputs("5", clear) >= 0;
    return std::fclose(clear) == 0 && written;
}

}  // namespace memprobe
