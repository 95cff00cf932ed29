// A small stand-in for the simulated device's core (device nodes by path,
// system registers, clock, host input, model, root folder), so the input
// parts can be tested before the core is linked. Its definitions are weak:
// wherever the real core is linked, the core's own win.
#pragma once

#include <fcntl.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/device/device_io.h"
#include "platform/device/sim_device.h"

namespace stand_in {

struct Core {
    std::map<std::string, device::sim::DeviceFileOpener> openers;
    std::vector<std::unique_ptr<device::sim::DeviceFile>> open;
    // Covers offsets first up to but not including end.
    struct Range {
        uint32_t first, end;
        device::sim::RegisterRange* range;
    };
    std::vector<Range> ranges;
    device::sim::HostInput host;
    device::sim::Model model = device::sim::Model::F200;
    std::string root = "/tmp";
    uint64_t micros = 0;
};

// A function-local static, so all callers in the program share one Core, built on first use.
inline Core& TheCore() {
    static Core core;
    return core;
}

// Sends 16-bit accesses to whichever attached ranges contain the offset. A read returns the first
// match, while a write reaches every match. Offsets outside all ranges read 0 and drop writes.
// 32-bit accesses read 0 and do nothing.
class SystemWindow : public device::IoWindow {
public:
    uint16_t Read16(uint32_t offset) override {
        for (auto& r : TheCore().ranges)
            if (offset >= r.first && offset < r.end) return r.range->Read16(offset);
        return 0;
    }
    void Write16(uint32_t offset, uint16_t value) override {
        for (auto& r : TheCore().ranges)
            if (offset >= r.first && offset < r.end) r.range->Write16(offset, value);
    }
    uint32_t Read32(uint32_t) override { return 0; }
    void Write32(uint32_t, uint32_t) override {}
};

}  // namespace stand_in

#define STAND_IN __attribute__((weak))

namespace device {

// The descriptor is the index of the new slot in open. "/dev/mem" gets a null slot, so Read,
// Write, Ioctl and Close on it return -1.
STAND_IN int Open(const char* path, int flags) {
    auto& core = stand_in::TheCore();
    if (std::string(path) == "/dev/mem") {
        core.open.push_back(nullptr);
        return static_cast<int>(core.open.size() - 1);
    }
    auto found = core.openers.find(path);
    if (found == core.openers.end()) return -1;
    // An opener that returns null means the node is absent, so no slot is used and the call fails.
    auto file = found->second(flags);
    if (!file) return -1;
    core.open.push_back(std::move(file));
    return static_cast<int>(core.open.size() - 1);
}

// Returns null for a negative, out-of-range or closed descriptor, and for the "/dev/mem" slot.
inline sim::DeviceFile* StandInFile(int fd) {
    auto& core = stand_in::TheCore();
    if (fd < 0 || static_cast<size_t>(fd) >= core.open.size()) return nullptr;
    return core.open[fd].get();
}

STAND_IN ssize_t Read(int fd, void* buffer, size_t size) {
    sim::DeviceFile* file = StandInFile(fd);
    return file ? file->Read(buffer, size) : -1;
}
STAND_IN ssize_t Write(int fd, const void* buffer, size_t size) {
    sim::DeviceFile* file = StandInFile(fd);
    return file ? file->Write(buffer, size) : -1;
}
STAND_IN int Ioctl(int fd, unsigned long request, void* argument) {
    sim::DeviceFile* file = StandInFile(fd);
    return file ? file->Ioctl(request, argument) : -1;
}
// Only the file is released and the slot stays, so a second Close of the same descriptor returns
// -1.
STAND_IN int Close(int fd) {
    if (!StandInFile(fd)) return -1;
    stand_in::TheCore().open[fd].reset();
    return 0;
}
STAND_IN void* MapMemory(int, uint32_t, size_t) { return nullptr; }
// The descriptor and length are ignored. Only physical address 0xC0000000 gives the shared window.
STAND_IN IoWindow* MapRegisters(int, uint32_t physical, size_t) {
    static stand_in::SystemWindow window;
    return physical == 0xC0000000u ? &window : nullptr;
}
STAND_IN bool Exists(const char*) { return false; }
STAND_IN std::string HostPath(const char* devicePath) { return stand_in::TheCore().root + devicePath; }
STAND_IN int System(const char*) { return 0; }
STAND_IN int Exec(const char*, const char*) { return -1; }
STAND_IN void Sync() {}
// For example, micros 1500020 gives 1 second and 500020 microseconds.
STAND_IN void TimeOfDay(long* seconds, long* microseconds) {
    const uint64_t now = stand_in::TheCore().micros;
    *seconds = static_cast<long>(now / 1000000);
    *microseconds = static_cast<long>(now % 1000000);
}
// Each call moves the clock 20 µs and then returns whole milliseconds. From 0, calls 1 to 49
// return 0 and call 50 returns 1, so a loop that spins on Ticks always ends.
STAND_IN uint32_t Ticks() {
    auto& core = stand_in::TheCore();
    core.micros += 20;
    return static_cast<uint32_t>(core.micros / 1000);
}
// Zero and negative durations leave the clock alone.
STAND_IN void SleepMicroseconds(long microseconds) {
    if (microseconds > 0) stand_in::TheCore().micros += static_cast<uint64_t>(microseconds);
}

namespace sim {

// Registering a path again replaces its earlier opener.
STAND_IN void RegisterDeviceFile(const std::string& devicePath, DeviceFileOpener opener) {
    stand_in::TheCore().openers[devicePath] = std::move(opener);
}
// Ranges are only appended here and are never removed.
STAND_IN void AttachSystemRegisters(uint32_t firstOffset, uint32_t endOffset, RegisterRange* range) {
    stand_in::TheCore().ranges.push_back({firstOffset, endOffset, range});
}
STAND_IN const HostInput& CurrentHostInput() { return stand_in::TheCore().host; }
STAND_IN void PumpHostEvents() {}
STAND_IN Model CurrentModel() { return stand_in::TheCore().model; }
STAND_IN const std::string& SimRoot() { return stand_in::TheCore().root; }

}  // namespace sim
}  // namespace device

#undef STAND_IN
