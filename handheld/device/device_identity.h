// The device identity: 24 bytes read from the identity memory over the
// system chip's I2C controller, whose 16-bit registers lie in the system
// register window; and the drive identity of "/dev/hda" as the fallback.
#pragma once

#include <cstdint>
#include <string>

#include "platform/device/device_io.h"

// I2C controller registers, as offsets in the system register window.
constexpr uint32_t kIdBusControl = 0xD00;
constexpr uint32_t kIdBusMode = 0xD02;
constexpr uint32_t kIdBusOwnAddress = 0xD04;
constexpr uint32_t kIdBusData = 0xD06;
constexpr int kDeviceIdBytes = 24;
// The smallest buffer ReadDeviceId may be given.
constexpr int kDeviceIdBufferSize = 49;

// Reads the identity into out (at least kDeviceIdBufferSize bytes) as a
// zero-terminated text. 1 when all 24 bytes came, else 0 (out then holds
// the bytes that did). The transfer always ends with the stop sequence.
int32_t ReadDeviceId(char* out);
// The same over a given register window.
int32_t ReadDeviceIdFrom(device::IoWindow& registers, char* out);

// 1 when the controller reports a completed step within 10,000,000 reads.
int32_t WaitIdBusReady();
int32_t WaitIdBusReadyOn(device::IoWindow& registers);

// The drive identity text of "/dev/hda"; false when the drive is absent or
// does not answer the identity request.
bool ReadDriveIdentity(std::string& text);
