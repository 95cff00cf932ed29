// The simulated battery ("/dev/batt", F200: a 16-bit reading), the
// converter ("/dev/mmsp2adc": a 16-bit level and 16 more bits) and the
// drive ("/dev/hda": absent unless given an identity text).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/device/sim_device.h"

namespace device::sim {

void SetBatteryReading(uint16_t reading);
void SetConverterLevel(uint16_t level);
// The drive answers the identity request 0x307 with a 512-byte record whose
// text starts at byte 40; an empty text removes the drive.
void SetDriveIdentity(const std::string& text);

constexpr unsigned long kDriveIdentityRequest = 0x307;

std::unique_ptr<DeviceFile> OpenBatteryNode();
std::unique_ptr<DeviceFile> OpenConverterNode();
// nullptr while the drive is absent.
std::unique_ptr<DeviceFile> OpenDriveNode();

}  // namespace device::sim
