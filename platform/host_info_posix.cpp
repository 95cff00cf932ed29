// POSIX back-end of the host facts: /etc/machine-id for the identity,
// /sys/class/power_supply for the battery, localtime_r for the time.
#include "platform/host_info.h"

#include <dirent.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace host {
namespace {

// Reads the first line of a small text file, bounded; false when unreadable.
bool ReadFirstLine(const std::string& path, char* out, size_t size) {
    // fgets stores at most size - 1 characters, so a long line is cut short instead of overflowing
    // out.
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return false;
    bool ok = std::fgets(out, static_cast<int>(size), file) != nullptr;
    std::fclose(file);
    // Cuts the text at the first CR or LF.
    if (ok) out[std::strcspn(out, "\r\n")] = 0;
    // An empty first line counts as a failure, which lets callers move on to their next source.
    return ok && out[0] != 0;
}

}  // namespace

bool MachineSerial(uint32_t* serial) {
    char id[128] = {};
    // /var/lib/dbus/machine-id is tried only when /etc/machine-id gives no line.
    if (!ReadFirstLine("/etc/machine-id", id, sizeof id) && !ReadFirstLine("/var/lib/dbus/machine-id", id, sizeof id))
        return false;
    // FNV-1a folds the identity text into 32 bits.
    uint32_t hash = 2166136261u;
    // Only the bytes before the terminator are folded in; the unsigned multiply wraps modulo 2^32.
    for (const char* p = id; *p != 0; ++p) {
        hash ^= static_cast<unsigned char>(*p);
        hash *= 16777619u;
    }
    *serial = hash;
    return true;
}

int BatteryPercent() {
    const char* root = "/sys/class/power_supply/";
    DIR* folder = opendir(root);
    if (folder == nullptr) return -1;
    int percent = -1;
    while (dirent* entry = readdir(folder)) {
        // Skips "." and "..", and hidden entries along with them.
        if (entry->d_name[0] == '.') continue;
        std::string base = std::string(root) + entry->d_name + "/";
        char text[64] = {};
        // Supplies whose type line is not exactly "Battery" are passed over.
        if (!ReadFirstLine(base + "type", text, sizeof text) || std::strcmp(text, "Battery") != 0) continue;
        if (!ReadFirstLine(base + "capacity", text, sizeof text)) continue;
        char* end = nullptr;
        long value = std::strtol(text, &end, 10);
        // end equal to text means no digits were read; an unparsable or out-of-range capacity
        // moves on to the next supply.
        if (end != text && value >= 0 && value <= 100) {
            percent = static_cast<int>(value);
            // The first valid battery in readdir order wins.
            break;
        }
    }
    closedir(folder);
    return percent;
}

bool CurrentLocalTime(LocalTime* out) {
    time_t now = time(nullptr);
    tm local{};
    if (now == static_cast<time_t>(-1) || localtime_r(&now, &local) == nullptr) return false;
    // tm counts years from 1900 and months from 0, so tm_mon 0 becomes month 1.
    out->year = local.tm_year + 1900;
    out->month = local.tm_mon + 1;
    out->day = local.tm_mday;
    out->hour = local.tm_hour;
    out->minute = local.tm_min;
    out->second = local.tm_sec;
    return true;
}

}  // namespace host
