// The battery level: the F200's battery device gives a voltage reading, the
// F100's converter device a coarse level 0..2.
#pragma once

#include <cstdint>

// 0..100 from "/dev/batt", else from "/dev/mmsp2adc"; 0 with neither.
int32_t ReadBatteryPercent();

// The percentage of a battery-device reading: above 745 full, 678 or
// below empty, linear between (single precision, truncated).
int32_t BatteryPercentFromReading(uint16_t reading);
// The percentage of a converter level: 0 -> 100, 1 -> 67, 2 -> 33, else 0.
int32_t BatteryPercentFromLevel(uint16_t level);
