// The simulated I2C controller of the system chip (system registers
// 0xD00..0xD07: control, mode, own address, data) with the identity memory
// on its bus at address 0xA0, holding 24 identity bytes from memory address
// 0x20. It completes exactly the steps of an identity read: a transmit start
// with the memory's address, two memory-address bytes, a receive start, one
// byte per acknowledge, and the stop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/device/sim_device.h"

namespace device::sim {

class IdBusController : public RegisterRange {
public:
    static constexpr uint32_t kFirstOffset = 0xD00;
    static constexpr uint32_t kEndOffset = 0xD08;
    static constexpr int kIdentityBytes = 24;

    struct BusWrite {
        uint32_t offset;
        uint16_t value;
        bool operator==(const BusWrite& other) const { return offset == other.offset && value == other.value; }
    };

    IdBusController();
    uint16_t Read16(uint32_t offset) override;
    void Write16(uint32_t offset, uint16_t value) override;

    // The identity bytes (at most 24 are kept; missing ones read 0xFF).
    void SetIdentity(const std::string& bytes);
    // The memory stops answering after this many bytes of a read: the next
    // step never completes. Negative: it always answers.
    void SetAnswerLimit(int bytes) { answerLimit_ = bytes; }

    // Every register write, in order.
    const std::vector<BusWrite>& BusLog() const { return log_; }
    void ClearBusLog() { log_.clear(); }
    // Bytes delivered by the current or last read; stops seen.
    int BytesDelivered() const { return delivered_; }
    int StopCount() const { return stops_; }

private:
    enum class Phase { Idle, MemoryAddressHigh, MemoryAddressLow, Addressed, ReceiveAcknowledge, Receiving, Stopping };

    void Step();

    uint8_t memory_[256];
    std::vector<BusWrite> log_;
    Phase phase_ = Phase::Idle;
    uint16_t control_ = 0;
    uint16_t mode_ = 0;
    uint16_t ownAddress_ = 0;
    uint16_t data_ = 0;
    bool stepDone_ = false;
    uint8_t pointer_ = 0;
    int delivered_ = 0;
    int answerLimit_ = -1;
    int stops_ = 0;
};

// The controller attached to the system registers.
IdBusController& SimIdBus();

}  // namespace device::sim
