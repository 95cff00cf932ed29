// The simulated battery, converter and drive nodes.
#include "platform/device/sim_power.h"

#include <algorithm>
#include <cstring>

namespace device::sim {
namespace {

// Values stored by the Set functions and read by the Open functions. The battery and converter
// nodes copy their value when they are opened, so a later Set changes only nodes opened
// afterwards. The drive node reads the identity again on each request.
struct PowerState {
    uint16_t batteryReading = 720;  // about two thirds full
    uint16_t converterLevel = 1;
    std::string driveIdentity;
};

PowerState& State() {
    static PowerState state;
    return state;
}

// A node that answers every read with the same bytes.
class FixedNode : public DeviceFile {
public:
    // count must be at most 4, the size of bytes_; the callers here pass 2 and 4.
    FixedNode(const uint8_t* bytes, size_t count) : count_(count) { std::memcpy(bytes_, bytes, count); }
    ssize_t Read(void* buffer, size_t size) override {
        // There is no read position: every read returns the first min(size, count_) bytes, so a
        // 1-byte read of the battery gets only its low byte.
        const size_t count = size < count_ ? size : count_;
        std::memcpy(buffer, bytes_, count);
        return static_cast<ssize_t>(count);
    }

private:
    uint8_t bytes_[4] = {};
    size_t count_ = 0;
};

class DriveNode : public DeviceFile {
public:
    ssize_t Read(void*, size_t) override { return -1; }
    int Ioctl(unsigned long request, void* argument) override {
        if (request != kDriveIdentityRequest || argument == nullptr) return -1;
        constexpr size_t kRecordBytes = 512;
        constexpr size_t kTextOffset = 40;
        uint8_t* record = static_cast<uint8_t*>(argument);
        std::memset(record, 0, kRecordBytes);
        const std::string& text = State().driveIdentity;
        // At most 512 - 40 - 1 = 471 bytes are copied, so the last byte of the zeroed record
        // always stays 0 and the text stays terminated.
        std::memcpy(record + kTextOffset, text.data(), std::min(text.size(), kRecordBytes - kTextOffset - 1));
        return 0;
    }
};

}  // namespace

void SetBatteryReading(uint16_t reading) { State().batteryReading = reading; }
void SetConverterLevel(uint16_t level) { State().converterLevel = level; }
void SetDriveIdentity(const std::string& text) { State().driveIdentity = text; }

std::unique_ptr<DeviceFile> OpenBatteryNode() {
    const uint16_t v = State().batteryReading;
    // Little-endian: the default 720 (0x02D0) gives the bytes D0 02.
    const uint8_t bytes[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    return std::make_unique<FixedNode>(bytes, sizeof bytes);
}

std::unique_ptr<DeviceFile> OpenConverterNode() {
    const uint16_t v = State().converterLevel;
    const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), 0, 0};
    return std::make_unique<FixedNode>(bytes, sizeof bytes);
}

std::unique_ptr<DeviceFile> OpenDriveNode() {
    if (State().driveIdentity.empty()) return nullptr;
    return std::make_unique<DriveNode>();
}

}  // namespace device::sim
