// ReadBatteryPercent over the battery device or the converter device.
#include "handheld/device/battery.h"

#include <fcntl.h>

#include "platform/device/device_io.h"

// Example: a reading of 712 gives (712 - 678) * 100 / 67 = 50.7, truncated to 50; a reading of 745
// gives exactly 100.
int32_t BatteryPercentFromReading(uint16_t reading) {
    if (reading > 745) return 100;
    if (reading <= 678) return 0;
    const float percent = static_cast<float>(reading - 678) * 100.0f / 67.0f;
    return static_cast<int32_t>(percent);
}

int32_t BatteryPercentFromLevel(uint16_t level) {
    switch (level) {
        case 0: return 100;
        case 1: return 67;
        case 2: return 33;
        default: return 0;
    }
}

int32_t ReadBatteryPercent() {
    // The battery device is tried first, and the converter is read only when it does not open.
    const int battery = device::Open("/dev/batt", O_RDONLY);
    if (battery >= 0) {
        uint8_t bytes[2] = {};
        device::Read(battery, bytes, sizeof bytes);
        device::Close(battery);
        // The two bytes form a little-endian reading.
        return BatteryPercentFromReading(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
    }
    // Preset to 3, so that a converter that cannot be read counts as empty.
    uint8_t bytes[4] = {3, 0, 0, 0};
    const int converter = device::Open("/dev/mmsp2adc", O_RDONLY);
    if (converter >= 0) {
        device::Read(converter, bytes, sizeof bytes);
        device::Close(converter);
    }
    // Only the first two of the four bytes form the level, so a converter that does not open
    // leaves the preset 3, which maps to 0.
    return BatteryPercentFromLevel(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
}
