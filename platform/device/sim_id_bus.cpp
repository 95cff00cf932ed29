// The I2C controller state machine and its identity memory.
#include "platform/device/sim_id_bus.h"

#include <cstring>

namespace device::sim {
namespace {

constexpr uint32_t kControl = 0xD00;
constexpr uint32_t kMode = 0xD02;
constexpr uint32_t kOwnAddress = 0xD04;
constexpr uint32_t kData = 0xD06;
constexpr uint16_t kStepDone = 0x10;
constexpr uint16_t kControlStep = 0xEF;
constexpr uint16_t kModeTransmitStart = 0xF0;
constexpr uint16_t kModeReceiveStart = 0xB0;
constexpr uint16_t kModeStop = 0x90;
constexpr uint8_t kMemoryBusAddress = 0xA0;
constexpr uint8_t kIdentityStart = 0x20;
// 24 characters; sizeof counts the closing zero, hence the -1 in the check below.
constexpr char kDefaultIdentity[] = "QUENBRY-SIM-ID-000000042";
static_assert(sizeof kDefaultIdentity - 1 == IdBusController::kIdentityBytes, "24 identity bytes");

}  // namespace

IdBusController::IdBusController() { SetIdentity(kDefaultIdentity); }

void IdBusController::SetIdentity(const std::string& bytes) {
    // Memory outside the identity window, and identity bytes past a short string, read 0xFF;
    // strings longer than 24 bytes are cut.
    std::memset(memory_, 0xFF, sizeof memory_);
    const size_t count = bytes.size() < static_cast<size_t>(kIdentityBytes) ? bytes.size() : kIdentityBytes;
    std::memcpy(memory_ + kIdentityStart, bytes.data(), count);
}

uint16_t IdBusController::Read16(uint32_t offset) {
    switch (offset) {
        // Bit 0x10 always shows stepDone_, not what was written: after writing the step word 0xEF,
        // a completed step reads back 0xFF and an unfinished one 0xEF.
        case kControl: return static_cast<uint16_t>((control_ & ~kStepDone) | (stepDone_ ? kStepDone : 0));
        case kMode: return mode_;
        case kOwnAddress: return ownAddress_;
        case kData: return data_;
        default: return 0;
    }
}

void IdBusController::Write16(uint32_t offset, uint16_t value) {
    // Logged before any effect, so the log holds every write, including those the state machine
    // ignores.
    log_.push_back({offset, value});
    switch (offset) {
        case kControl:
            control_ = value;
            stepDone_ = false;
            if (value == kControlStep) Step();
            // Any other control word (0x40 at the end) finishes the transfer.
            else if (phase_ != Phase::Stopping) phase_ = Phase::Idle;
            break;
        case kMode:
            mode_ = value;
            stepDone_ = false;
            if (value == kModeTransmitStart) {
                // Start and the memory's bus address; only the memory answers.
                if ((data_ & 0xFF) == kMemoryBusAddress) {
                    phase_ = Phase::MemoryAddressHigh;
                    stepDone_ = true;
                } else {
                    phase_ = Phase::Idle;
                }
            } else if (value == kModeReceiveStart) {
                // A receive start is accepted only after both memory-address bytes were stepped
                // through (phase Addressed) and with 0xA0 in the data register; the delivered
                // count restarts with each receive start.
                phase_ = (phase_ == Phase::Addressed && (data_ & 0xFF) == kMemoryBusAddress)
                             ? Phase::ReceiveAcknowledge
                             : Phase::Idle;
                delivered_ = 0;
            } else if (value == kModeStop) {
                // The stop completes on the next step word, which counts it.
                phase_ = Phase::Stopping;
            } else if (value == 0) {
                phase_ = Phase::Idle;
            }
            break;
        case kOwnAddress: ownAddress_ = value; break;
        case kData: data_ = value; break;
        default: break;
    }
}

void IdBusController::Step() {
    switch (phase_) {
        case Phase::MemoryAddressHigh:
            // The high address byte is passed over without being looked at.
            phase_ = Phase::MemoryAddressLow;
            stepDone_ = true;
            break;
        case Phase::MemoryAddressLow:
            // One byte of memory: the low address byte is the whole address.
            pointer_ = static_cast<uint8_t>(data_);
            phase_ = Phase::Addressed;
            stepDone_ = true;
            break;
        case Phase::ReceiveAcknowledge:
            phase_ = Phase::Receiving;
            stepDone_ = true;
            break;
        case Phase::Receiving:
            // Once the limit is reached stepDone_ stays false, so a poll of the control register
            // waits for a completion that never comes.
            if (answerLimit_ >= 0 && delivered_ >= answerLimit_) break;  // the memory went silent
            // pointer_ is 8-bit, so it wraps from 0xFF to 0x00 and always stays inside the
            // 256-byte memory; a 24-byte read from 0x20 ends at 0x37.
            data_ = memory_[pointer_++];
            ++delivered_;
            stepDone_ = true;
            break;
        case Phase::Stopping:
            ++stops_;
            phase_ = Phase::Idle;
            stepDone_ = true;
            break;
        default:
            break;
    }
}

// One controller for the process, built on first use with the default identity.
IdBusController& SimIdBus() {
    static IdBusController controller;
    return controller;
}

}  // namespace device::sim
