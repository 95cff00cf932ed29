// The simulated buttons, touch screen, battery nodes, identity bus and the
// input script.
#include <gtest/gtest.h>

#include <SDL_keysym.h>

#include <cstring>

#include <unistd.h>

#include "platform/device/sim_frame_dump.h"
#include "platform/device/sim_id_bus.h"
#include "platform/device/sim_input.h"
#include "platform/device/sim_power.h"
#include "platform/device/device_io.h"
#include "platform/device/sim_control.h"
#include "platform/testing/scratch_folder.h"

namespace {

using namespace device::sim;

// Each case starts from a fresh simulation, without the buttons, touch and
// script an earlier case left.
class FreshSim : public ::testing::Test {
protected:
    // ResetSim with a default SimConfig runs before every case below; cases that need another
    // model, such as NodesFollowTheModel, call ResetSim again with their own config.
    void SetUp() override { ResetSim(SimConfig()); }
};
using SimInputButtons = FreshSim;
using SimInputTouch = FreshSim;
using SimInputScript = FreshSim;
using SimInputIdBus = FreshSim;
using SimInputInstall = FreshSim;
using SimInputReset = FreshSim;

// Reads up to four bytes into a zeroed buffer and joins them little-endian, so bytes a short read
// leaves out stay zero: a one-byte read of 0x00000123 gives 0x23. When got is given, it receives
// what Read returned.
uint32_t ReadWord(DeviceFile& file, ssize_t* got = nullptr) {
    uint8_t bytes[4] = {};
    const ssize_t count = file.Read(bytes, sizeof bytes);
    if (got) *got = count;
    // The top byte is widened to uint32_t before its shift, because a promoted int shifted by 24
    // could overflow into the sign bit.
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// Each case holds down one key in a fresh HostInput. Escape gives both volume buttons at once, and
// an unmapped key gives 0.
TEST_F(SimInputButtons, WindowKeysMapOntoButtons) {
    const struct {
        int key;
        uint32_t buttons;
    } cases[] = {
        {SDLK_UP, kSimUp}, {SDLK_KP9, kSimUpRight}, {SDLK_KP1, kSimDownLeft}, {SDLK_z, kSimA},
        {SDLK_x, kSimB}, {SDLK_a, kSimX}, {SDLK_s, kSimY}, {SDLK_q, kSimL}, {SDLK_w, kSimR},
        {SDLK_RETURN, kSimStart}, {SDLK_RSHIFT, kSimSelect}, {SDLK_PAGEUP, kSimVolumeUp},
        {SDLK_KP_MINUS, kSimVolumeDown}, {SDLK_SPACE, kSimStickPush},
        {SDLK_ESCAPE, kSimVolumeUp | kSimVolumeDown}, {SDLK_b, 0},
    };
    for (const auto& c : cases) {
        HostInput input;
        input.keysDown.set(c.key);
        // Streaming the key code names the failing case.
        EXPECT_EQ(HostButtons(input), c.buttons) << c.key;
    }
    // A quit request with no key held yields the same pair of volume buttons as Escape.
    HostInput closing;
    closing.quitRequested = true;
    EXPECT_EQ(HostButtons(closing), kSimVolumeUp | kSimVolumeDown);
}

TEST_F(SimInputButtons, ReadGivesTheWordOfAllSources) {
    auto node = OpenButtonNode();
    // SetUp cleared every source, so a fresh node reads zero.
    EXPECT_EQ(ReadWord(*node), 0u);
    HostInput keys;
    keys.keysDown.set(SDLK_RETURN);
    SetHostInput(keys);
    SetScriptButtons(kSimA);
    SetTestButtons(kSimVolumeDown);
    ssize_t got = 0;
    // The word is the OR of the window keys, the script and the test buttons.
    EXPECT_EQ(ReadWord(*node, &got), kSimStart | kSimA | kSimVolumeDown);
    EXPECT_EQ(got, 4);
    // A three-byte read still holds all three buttons, so they lie in the low three bytes.
    SetButtonReadBytes(3);
    EXPECT_EQ(ReadWord(*node, &got), kSimStart | kSimA | kSimVolumeDown);
    EXPECT_EQ(got, 3);
    SetButtonReadBytes(1);
    EXPECT_EQ(ReadWord(*node, &got), 0u);  // Start sits in the second byte, A and volume higher
    EXPECT_EQ(got, 1);
}

// What the program computes from a raw reading.
int Forward(int32_t scale, int32_t offset, uint16_t raw) {
    // The product is taken in 64 bits, since a scale of 65536 times a raw value of 65535 exceeds
    // int32. The shift divides by 65536 and rounds toward minus infinity: scale -5000, offset
    // 22000000 and raw 100 give 21500000 >> 16 = 328.
    return static_cast<int>((static_cast<int64_t>(scale) * raw + offset) >> 16);
}

TEST_F(SimInputTouch, RawReadingsMapBackToEveryPixel) {
    // The second row runs the x axis backwards, with a negative scale and a large offset; the
    // third does the same for y. x uses fields a and c, y uses e and f.
    const SimCalibration calibrations[] = {
        SimCalibration{},
        {-5000, 0, 22000000, 0, 3000, -1000000, 65536},
        {20000, 0, 0, 0, -30000, 80000000, 65536},
    };
    for (const SimCalibration& c : calibrations) {
        // Every column of a 320-pixel row must come back exactly. ASSERT stops at the first miss,
        // so a bad calibration fails once instead of hundreds of times.
        for (int x = 0; x < 320; ++x) ASSERT_EQ(Forward(c.a, c.c, RawForPixel(c.a, c.c, x)), x) << c.a;
        for (int y = 0; y < 240; ++y) ASSERT_EQ(Forward(c.e, c.f, RawForPixel(c.e, c.f, y)), y) << c.e;
    }
    EXPECT_EQ(RawForPixel(0, 100, 5), 0);  // a zero scale has no inverse
}

TEST_F(SimInputTouch, SamplesWhilePressedAndIdle) {
    auto node = OpenTouchNode();
    uint8_t sample[16];
    // The 0xAA fill means a Read that leaves bytes untouched cannot pass as a zero sample.
    std::memset(sample, 0xAA, sizeof sample);
    ASSERT_EQ(node->Read(sample, sizeof sample), 16);
    for (uint8_t byte : sample) EXPECT_EQ(byte, 0);  // nothing pressed: pressure 0

    HostInput mouse;
    mouse.mouseDown = true;
    mouse.mouseX = 10;
    mouse.mouseY = 20;
    SetHostInput(mouse);
    SetScriptTouch(true, 30, 40);
    // All three touch sources are pressed at once, and each read reports only the foremost one.
    SetTestTouch(71, 182);
    // The test touch comes first, then the script, then the window's mouse.
    const int expected[][2] = {{71, 182}, {30, 40}, {10, 20}};
    for (const auto& at : expected) {
        ASSERT_EQ(node->Read(sample, sizeof sample), 16);
        // Bytes 0 and 1 carry the pressure, which is non-zero while pressed.
        EXPECT_NE(sample[0] | sample[1], 0);
        const SimCalibration c;
        // The raw x sits little-endian in bytes 2 and 3 and is mapped back through the default
        // calibration, y likewise from bytes 4 and 5.
        EXPECT_EQ(Forward(c.a, c.c, static_cast<uint16_t>(sample[2] | sample[3] << 8)), at[0]);
        EXPECT_EQ(Forward(c.e, c.f, static_cast<uint16_t>(sample[4] | sample[5] << 8)), at[1]);
        // Releasing the foremost source after its read lets the next read fall through to the one
        // behind it.
        if (at[0] == 71) ReleaseTestTouch();
        if (at[0] == 30) SetScriptTouch(false, 0, 0);
    }
    SetHostInput(HostInput());
    SetTouchIdleReadsNothing(true);
    // With nothing pressed and idle reads switched off, Read fails with -1 instead of returning a
    // zero-pressure sample.
    EXPECT_EQ(node->Read(sample, sizeof sample), -1);
}

TEST_F(SimInputScript, ButtonAndTouchEventsByFrame) {
    // Comment, empty and whitespace-only lines are skipped. Events apply by frame number, not by
    // line order, so the touch at 10 comes before the press at 40. A bare release ends the touch,
    // and release VOLUP drops only that button.
    const char* script =
        "# F200, held buttons\n"
        "\n"
        "  \t\n"
        "at 40 press START\n"
        "at 41 release START\n"
        "at 42 press VOLUP VOLDOWN\n"
        "at 10 touch 160 120\n"
        "at 12 release\n"
        "at 50 release VOLUP\n"
        "at 60 dump shot.png\n";
    std::string error;
    ASSERT_TRUE(LoadInputScript(script, &error)) << error;
    int x = 0, y = 0;
    const struct {
        uint32_t frame;
        uint32_t buttons;
        bool touched;
    } steps[] = {{0, 0, false}, {10, 0, true}, {11, 0, true}, {12, 0, false}, {40, kSimStart, false},
                 {41, 0, false}, {45, kSimVolumeUp | kSimVolumeDown, false}, {70, kSimVolumeDown, false}};
    for (const auto& step : steps) {
        RunInputScriptTo(step.frame);
        EXPECT_EQ(CurrentButtonWord(), step.buttons) << step.frame;
        EXPECT_EQ(CurrentTouch(x, y), step.touched) << step.frame;
    }
    RunInputScriptTo(11);  // frames never go back
    // Frame 70's state stays.
    EXPECT_EQ(CurrentButtonWord(), kSimVolumeDown);

    for (const char* bad :
         {"at 5 press JUMP", "at x press A", "at 5 touch 1", "at 5 press", "at -1 press A", "at 5 pres A",
          // Only the word "at" starts a line, and every word counts.
          "ta 12 release A", "At 14 press B", "at10 press A", "press 20 A", "model F200", "at", "at 5",
          "at 5 touch 1 2 3", "at 5 touch 1 2 # middle", "at 5 release A # B", "at 5 dump", "at 5 dump a.png b.png",
          "at 4294967296 press A", "at 99999999999999999999 press A", "at 5 touch 2147483648 1", "at 5x press A"}) {
        error.clear();
        EXPECT_FALSE(LoadInputScript(bad, &error)) << bad;
        EXPECT_EQ(error, std::string("line 1: ") + bad);
    }
    // The limits themselves are accepted: frame 4294967295 and touch coordinates at the int32
    // minimum and maximum.
    EXPECT_TRUE(LoadInputScript("at 4294967295 touch -2147483648 2147483647\nat 0 dump a.png\n", &error));
    // Lines are counted from 1, blank and comment lines included.
    EXPECT_FALSE(LoadInputScript("at 1 press A\n\n# F100\nat 4 relase A\n", &error));
    EXPECT_EQ(error, "line 4: at 4 relase A");
}

TEST_F(SimInputReset, AResetLetsGoOfEveryInputAndTheScript) {
    host::ScratchFolder folder{"spotwen-reset"};
    const std::string dump = folder.Folder() + "/shot.png";
    SetTestButtons(kSimA);
    SetButtonReadBytes(1);
    SetTestTouch(10, 10);
    SetTouchIdleReadsNothing(true);
    ASSERT_TRUE(LoadInputScript("at 0 press B\nat 0 touch 5 5\nat 1 press X\n", nullptr));
    ASSERT_TRUE(LoadFrameDumps("at 0 dump shot.png\n", folder.Folder(), nullptr));
    // Frame 0 applies: B is pressed and the touch is at 5,5, so the reset below has state to
    // clear.
    RunInputScriptTo(0);
    ScriptButtonsRead();

    ResetSim(SimConfig());
    int x = 0, y = 0;
    EXPECT_EQ(CurrentButtonWord(), 0u);
    EXPECT_FALSE(CurrentTouch(x, y));
    EXPECT_EQ(ScriptFrame(), 0u);
    // Had the script survived, frame 1 would press X.
    RunInputScriptTo(5);
    EXPECT_EQ(CurrentButtonWord(), 0u);
    ssize_t got = 0;
    ReadWord(*OpenButtonNode(), &got);
    // The one-byte read limit is gone, so all four bytes come back.
    EXPECT_EQ(got, 4);
    uint8_t sample[16];
    // Idle reads are back to a zero-pressure sample instead of -1.
    EXPECT_EQ(OpenTouchNode()->Read(sample, sizeof sample), 16);
    EXPECT_EQ(sample[0] | sample[1], 0);  // no pressure
    // A frame presented now writes no dump of the script before.
    device::IoWindow* registers = device::MapRegisters(device::Open("/dev/mem", 2), 0xC0000000u, 0x10000);
    ASSERT_NE(registers, nullptr);
    // These are the same two writes that present a frame in RunsOnPresentedFrames.
    registers->Write16(0x2912, 0x1000);
    registers->Write16(0x2914, 0x0310);
    RunFrameDumps();
    // access failing means no file was written, so the dump list did not survive the reset.
    EXPECT_NE(access(dump.c_str(), F_OK), 0);
}

TEST_F(SimInputIdBus, OnlyTheIdentityMemoryAnswers) {
    IdBusController bus;
    bus.Write16(0xD06, 0xA2);  // nobody at this address
    bus.Write16(0xD02, 0xF0);
    // Bit 0x10 stays clear when no device answers, and is set after addressing 0xA0.
    EXPECT_EQ(bus.Read16(0xD00) & 0x10, 0);
    bus.Write16(0xD06, 0xA0);
    bus.Write16(0xD02, 0xF0);
    EXPECT_EQ(bus.Read16(0xD00) & 0x10, 0x10);
    // Receiving without a memory address first finds no device either.
    bus.Write16(0xD02, 0xB0);
    bus.Write16(0xD00, 0xEF);
    EXPECT_EQ(bus.Read16(0xD00) & 0x10, 0);
    bus.Write16(0xD02, 0x90);
    bus.Write16(0xD00, 0xEF);
    EXPECT_EQ(bus.Read16(0xD00) & 0x10, 0x10);
    // The log holds one entry per Write16; the three reads add none. Counting the writes gives 8.
    EXPECT_EQ(bus.StopCount(), 1);
    EXPECT_EQ(bus.BusLog().size(), 8u);
}

TEST_F(SimInputInstall, NodesFollowTheModel) {
    // Nodes are installed once, before the loop, and each ResetSim below still finds them.
    InstallInputNodes();
    const struct {
        Model model;
        const char* path;
        bool present;
    } cases[] = {
        {Model::F100, "/dev/GPIO", true}, {Model::F100, "/dev/touchscreen/wm97xx", false},
        {Model::F100, "/dev/batt", false}, {Model::F100, "/dev/mmsp2adc", true},
        {Model::F200, "/dev/touchscreen/wm97xx", true}, {Model::F200, "/dev/batt", true},
        {Model::F200, "/dev/hda", false},
    };
    for (const auto& c : cases) {
        // Only the model changes; the rest of the current config is kept.
        SimConfig config = CurrentConfig();
        config.model = c.model;
        ResetSim(config);
        const int fd = device::Open(c.path, 0);
        EXPECT_EQ(fd >= 0, c.present) << c.path;
        // Each opened node is closed again so descriptors do not pile up across cases.
        if (fd >= 0) device::Close(fd);
    }
    // /dev/hda is present for either model only while a drive identity is set.
    SetDriveIdentity("DRIVE");
    EXPECT_GE(device::Open("/dev/hda", 0), 0);
    SetDriveIdentity("");  // the drive outlives resets; later cases have none

    // The identity bus sits in the system registers (its log holds every
    // earlier case's writes too).
    SimIdBus().ClearBusLog();
    device::IoWindow* registers = device::MapRegisters(device::Open("/dev/mem", 2), 0xC0000000u, 0x10000);
    ASSERT_NE(registers, nullptr);
    registers->Write16(0xD06, 0xA0);
    registers->Write16(0xD02, 0xF0);
    EXPECT_EQ(registers->Read16(0xD00) & 0x10, 0x10);
    // Two entries, because the log was cleared just before the two writes.
    EXPECT_EQ(SimIdBus().BusLog().size(), 2u);
}

}  // namespace

namespace {

TEST_F(SimInputScript, RunsOnPresentedFrames) {
    InstallInputNodes();
    ASSERT_TRUE(LoadInputScript("at 2 press B\nat 3 release B\n", nullptr));
    device::IoWindow* registers = device::MapRegisters(device::Open("/dev/mem", 2), 0xC0000000u, 0x10000);
    ASSERT_NE(registers, nullptr);
    // Showing the first frame buffer presents a frame.
    auto present = [registers] {
        registers->Write16(0x2912, 0x1000);
        registers->Write16(0x2914, 0x0310);
    };
    // Each presentation moves the script one frame; the first one does not yet reach frame 2.
    present();
    EXPECT_EQ(CurrentButtonWord(), 0u);
    // The second presentation reaches frame 2, pressing B.
    present();
    EXPECT_EQ(CurrentButtonWord(), kSimB);
    // Frame 3 releases B.
    present();
    EXPECT_EQ(CurrentButtonWord(), 0u);
}

}  // namespace
