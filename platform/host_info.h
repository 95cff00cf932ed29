// Host facts the platform-information command reports: a stable identity of
// this machine, the battery level and the local time. POSIX back-end in
// host_info_posix.cpp; nothing here needs a window.
#pragma once

#include <cstdint>

namespace host {

// A 32-bit value that stays the same on this machine from run to run (the
// stand-in for a system volume's serial number); false when none is found.
bool MachineSerial(uint32_t* serial);

// Battery charge in percent (0..100), or -1 when the machine has no battery
// or does not report it.
int BatteryPercent();

struct LocalTime {
    int year = 0;    // e.g. 2007
    int month = 0;   // 1..12
    int day = 0;     // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The current local time; false when the clock cannot be read.
bool CurrentLocalTime(LocalTime* out);

}  // namespace host
