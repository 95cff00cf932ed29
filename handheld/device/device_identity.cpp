// ReadDeviceId: the I2C transfer that reads the identity memory, and the
// drive identity request as the fallback.
#include "handheld/device/device_identity.h"

#include <fcntl.h>

#include <cstring>

namespace {

constexpr uint32_t kSystemRegisters = 0xC0000000u;
constexpr size_t kSystemRegisterBytes = 0x10000;
constexpr uint16_t kStepDone = 0x10;
constexpr uint16_t kControlStep = 0xEF;
constexpr uint16_t kControlEnd = 0x40;
constexpr uint16_t kModeSetUp = 0x10;
constexpr uint16_t kModeTransmitStart = 0xF0;
constexpr uint16_t kModeReceiveStart = 0xB0;
constexpr uint16_t kModeStop = 0x90;
constexpr uint16_t kOwnAddress = 0xA0;
// The identity memory's bus address and where the identity starts in it.
constexpr uint16_t kIdMemoryAddress = 0xA0;
constexpr uint16_t kIdOffsetHigh = 0x00;
constexpr uint16_t kIdOffsetLow = 0x20;
constexpr long kWaitReads = 10000000;
constexpr long kStopSettleUs = 10000;

constexpr unsigned long kDriveIdentityRequest = 0x307;
constexpr size_t kDriveIdentityBytes = 512;
constexpr size_t kDriveIdentityTextOffset = 40;

// The system register window, mapped once for the program's life.
device::IoWindow* SystemRegisters() {
    static device::IoWindow* window = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        const int memFd = device::Open("/dev/mem", O_RDWR | O_SYNC);
        if (memFd >= 0) window = device::MapRegisters(memFd, kSystemRegisters, kSystemRegisterBytes);
    }
    return window;
}

// One bus step: data and mode (when given) then control, and the wait.
bool SendStep(device::IoWindow& r, uint16_t data) {
    r.Write16(kIdBusData, data);
    r.Write16(kIdBusControl, kControlStep);
    return WaitIdBusReadyOn(r) != 0;
}

// The whole transfer up to the last byte; answers how many identity bytes came.
int Transfer(device::IoWindow& r, char* out) {
    r.Write16(kIdBusData, kIdMemoryAddress);
    r.Write16(kIdBusMode, kModeTransmitStart);
    if (!WaitIdBusReadyOn(r)) return 0;
    if (!SendStep(r, kIdOffsetHigh) || !SendStep(r, kIdOffsetLow)) return 0;
    r.Write16(kIdBusData, kIdMemoryAddress);
    r.Write16(kIdBusMode, kModeReceiveStart);
    r.Write16(kIdBusControl, kControlStep);
    if (!WaitIdBusReadyOn(r)) return 0;
    for (int i = 0; i < kDeviceIdBytes; ++i) {
        r.Write16(kIdBusControl, kControlStep);
        if (!WaitIdBusReadyOn(r)) return i;
        out[i] = static_cast<char>(r.Read16(kIdBusData) & 0xFF);
        out[i + 1] = 0;
    }
    return kDeviceIdBytes;
}

}  // namespace

int32_t WaitIdBusReadyOn(device::IoWindow& registers) {
    for (long read = 0; read < kWaitReads; ++read)
        if (registers.Read16(kIdBusControl) & kStepDone) return 1;
    return 0;
}

int32_t WaitIdBusReady() {
    device::IoWindow* registers = SystemRegisters();
    return registers ? WaitIdBusReadyOn(*registers) : 0;
}

int32_t ReadDeviceIdFrom(device::IoWindow& r, char* out) {
    r.Write16(kIdBusControl, kControlStep);
    r.Write16(kIdBusOwnAddress, kOwnAddress);
    r.Write16(kIdBusMode, kModeSetUp);
    out[0] = 0;
    const int received = Transfer(r, out);
    // The stop sequence ends every transfer, also one that timed out.
    r.Write16(kIdBusMode, kModeStop);
    r.Write16(kIdBusControl, kControlStep);
    device::SleepMicroseconds(kStopSettleUs);
    r.Write16(kIdBusControl, kControlEnd);
    r.Write16(kIdBusMode, 0);
    return received == kDeviceIdBytes ? 1 : 0;
}

int32_t ReadDeviceId(char* out) {
    device::IoWindow* registers = SystemRegisters();
    if (!registers) {
        out[0] = 0;
        return 0;
    }
    return ReadDeviceIdFrom(*registers, out);
}

bool ReadDriveIdentity(std::string& text) {
    const int drive = device::Open("/dev/hda", O_RDONLY | O_NONBLOCK);
    if (drive < 0) return false;
    char record[kDriveIdentityBytes + 1] = {};
    const bool answered = device::Ioctl(drive, kDriveIdentityRequest, record) == 0;
    device::Close(drive);
    if (!answered) return false;
    // The record's own end bounds the text when it holds no zero byte.
    text.assign(record + kDriveIdentityTextOffset);
    return true;
}
