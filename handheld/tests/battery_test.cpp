// Battery level and device identity over the simulated battery, converter,
// drive and I2C identity memory, and their platform-information answers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "handheld/device/battery.h"
#include "handheld/device/device_identity.h"
#include "handheld/device/platform_answers.h"
#include "platform/device/sim_id_bus.h"
#include "platform/device/sim_input.h"
#include "platform/device/sim_power.h"
#include "platform/device/device_io.h"
#include "platform/device/sim_control.h"
#include "runtime/platform_info.h"
#include "runtime/strval_ops.h"

namespace {

using namespace device::sim;

// Resets the whole simulation with the given model, rooted in the test temporary folder.
void UseModel(Model model) {
    SimConfig config;
    config.root = ::testing::TempDir();
    config.model = model;
    ResetSim(config);
}

// The reading table rises from 679 (1%) through 712 (50%) to 745 (100%), and stays at 100 above
// that; converter levels 0..3 give 100, 67, 33 and 0, and higher levels give 0.
TEST(BatteryLevel, ReadingAndLevelTables) {
    const struct {
        uint16_t reading;
        int32_t percent;
    } readings[] = {{0, 0}, {678, 0}, {679, 1}, {712, 50}, {744, 98}, {745, 100}, {746, 100}, {65535, 100}};
    for (const auto& c : readings) EXPECT_EQ(BatteryPercentFromReading(c.reading), c.percent) << c.reading;
    const struct {
        uint16_t level;
        int32_t percent;
    } levels[] = {{0, 100}, {1, 67}, {2, 33}, {3, 0}, {7, 0}};
    for (const auto& c : levels) EXPECT_EQ(BatteryPercentFromLevel(c.level), c.percent) << c.level;
}

// The F200 reads the battery device (712 gives 50%), while the F100 falls back to the converter:
// level 1 gives 67%.
TEST(BatteryLevel, FromTheModelsDevices) {
    InstallInputNodes();
    SetBatteryReading(712);
    SetConverterLevel(1);
    UseModel(Model::F200);
    EXPECT_EQ(ReadBatteryPercent(), 50);
    UseModel(Model::F100);  // no battery device: the converter
    EXPECT_EQ(ReadBatteryPercent(), 67);
    SetConverterLevel(7);
    EXPECT_EQ(ReadBatteryPercent(), 0);
    // Factories that answer a null pointer make both device files fail to open, so the percent
    // falls to 0.
    for (const char* path : {"/dev/batt", "/dev/mmsp2adc"})  // neither device
        RegisterDeviceFile(path, [](int) { return std::unique_ptr<DeviceFile>(); });
    EXPECT_EQ(ReadBatteryPercent(), 0);
}

// The I2C controller seen through a register window.
class BusWindow : public device::IoWindow {
public:
    // Only 16-bit accesses reach the controller: 32-bit reads answer 0 and 32-bit writes are
    // dropped.
    explicit BusWindow(IdBusController& bus) : bus_(bus) {}
    uint16_t Read16(uint32_t offset) override { return bus_.Read16(offset); }
    void Write16(uint32_t offset, uint16_t value) override { bus_.Write16(offset, value); }
    uint32_t Read32(uint32_t) override { return 0; }
    void Write32(uint32_t, uint32_t) override {}

private:
    IdBusController& bus_;
};

// The four writes that end every transfer, whether it completed, was cut short or got no answer;
// each identity test compares the log's tail with them.
std::vector<IdBusController::BusWrite> StopSequence() {
    return {{0xD02, 0x90}, {0xD00, 0xEF}, {0xD00, 0x40}, {0xD02, 0}};
}

// count must not exceed the log's length, or the start iterator falls before the log's beginning.
std::vector<IdBusController::BusWrite> LogTail(const IdBusController& bus, size_t count) {
    const auto& log = bus.BusLog();
    return std::vector<IdBusController::BusWrite>(log.end() - static_cast<long>(count), log.end());
}

// The 'z' fill shows that the reader writes the terminator itself after the 24 delivered bytes.
TEST(BatteryDeviceIdentity, FullReadGivesTheText) {
    IdBusController bus;
    bus.SetIdentity("ABCDEFGHIJKLMNOPQRSTUVWX");
    BusWindow window(bus);
    char out[kDeviceIdBufferSize];
    std::memset(out, 'z', sizeof out);
    EXPECT_EQ(ReadDeviceIdFrom(window, out), 1);
    EXPECT_STREQ(out, "ABCDEFGHIJKLMNOPQRSTUVWX");
    EXPECT_EQ(bus.BytesDelivered(), 24);
    EXPECT_EQ(bus.StopCount(), 1);
    EXPECT_EQ(LogTail(bus, 4), StopSequence());
    // The transfer as the memory expects it: set-up, address 0xA0, memory address 0x0020, receive.
    const std::vector<IdBusController::BusWrite> start = {
        {0xD00, 0xEF}, {0xD04, 0xA0}, {0xD02, 0x10}, {0xD06, 0xA0}, {0xD02, 0xF0}, {0xD06, 0x00},
        {0xD00, 0xEF}, {0xD06, 0x20}, {0xD00, 0xEF}, {0xD06, 0xA0}, {0xD02, 0xB0}, {0xD00, 0xEF}};
    // Only the first 12 logged writes are compared; the stop sequence at the end is checked
    // separately.
    EXPECT_EQ(std::vector<IdBusController::BusWrite>(bus.BusLog().begin(), bus.BusLog().begin() + 12), start);
}

// With the memory answering only 10 bytes, the reader keeps those 10 and terminates them, answers
// 0, still sends one stop, and waits at least 10 ticks.
TEST(BatteryDeviceIdentity, ReadCutAfterTenBytesTimesOut) {
    IdBusController bus;
    bus.SetIdentity("ABCDEFGHIJKLMNOPQRSTUVWX");
    bus.SetAnswerLimit(10);
    BusWindow window(bus);
    char out[kDeviceIdBufferSize] = {};
    const uint32_t before = device::Ticks();
    EXPECT_EQ(ReadDeviceIdFrom(window, out), 0);
    EXPECT_STREQ(out, "ABCDEFGHIJ");
    EXPECT_EQ(bus.StopCount(), 1);
    EXPECT_EQ(LogTail(bus, 4), StopSequence());
    EXPECT_GE(device::Ticks() - before, 10u);  // the 10 ms settle after the stop
}

// With no byte answered, the old "xy" is replaced by an empty string and the stop is still sent.
TEST(BatteryDeviceIdentity, SilentBusAnswersNothing) {
    IdBusController bus;
    bus.SetAnswerLimit(0);
    BusWindow window(bus);
    char out[kDeviceIdBufferSize] = {'x', 'y', 0};
    EXPECT_EQ(ReadDeviceIdFrom(window, out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(LogTail(bus, 4), StopSequence());
}

// A full bus read answers "id"; a read cut at 10 bytes falls back to the drive identity, and an
// empty drive identity falls back to the fixed default.
TEST(BatteryPlatformAnswers, IdentityFallsBackToTheDriveThenTheDefault) {
    InstallInputNodes();
    InstallHandheldPlatformInfo();
    SimIdBus().SetIdentity("ABCDEFGHIJKLMNOPQRSTUVWX");
    StrVal key("id");
    EXPECT_STREQ(StrValCStr(GetPlatformInfo(key)), "ABCDEFGHIJKLMNOPQRSTUVWX");

    SimIdBus().SetAnswerLimit(10);
    SetDriveIdentity("DRIVE-0042");
    EXPECT_STREQ(StrValCStr(GetPlatformInfo(key)), "DRIVE-0042");
    SetDriveIdentity("");
    EXPECT_STREQ(StrValCStr(GetPlatformInfo(key)), "FA17ED");
    // Removes the platform-information override so that later tests do not see these answers.
    SetPlatformInfoOverride(nullptr);
    // The controller outlives resets: later cases get a memory that answers.
    SimIdBus().SetAnswerLimit(-1);
}

// The empty key answers the platform name, "glext" keys answer "0" in either case, and "battery"
// gives the 712 reading's 50%.
TEST(BatteryPlatformAnswers, OtherKeys) {
    InstallInputNodes();
    InstallHandheldPlatformInfo();
    UseModel(Model::F200);
    SetBatteryReading(712);
    const struct {
        const char* key;
        const char* answer;
    } cases[] = {{"", "GP2X"}, {"glext:glActiveTextureARB", "0"}, {"GLEXT:", "0"}, {"battery", "50"},
                 {"IDX", "NO_DATA"}, {"device", "F100"}};  // no input device: no touch screen
    for (const auto& c : cases) {
        StrVal key(c.key);
        EXPECT_STREQ(StrValCStr(GetPlatformInfo(key)), c.answer) << c.key;
    }
    StrVal time("time");
    // Only the length is checked, because the text changes with the clock.
    EXPECT_EQ(StrValLength(GetPlatformInfo(time)), 19);
    SetPlatformInfoOverride(nullptr);
}

}  // namespace
