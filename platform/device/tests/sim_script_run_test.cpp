// The script while a program waits on the buttons without presenting, and
// the frame dumps it writes.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/device/device_io.h"
#include "platform/device/sim_control.h"
#include "platform/device/sim_frame_dump.h"
#include "platform/device/sim_input.h"
#include "platform/device/sim_program.h"
#include "platform/testing/scratch_folder.h"

namespace {

using namespace device::sim;

uint32_t ReadWord(DeviceFile& file) {
    uint8_t bytes[4] = {};
    file.Read(bytes, sizeof bytes);
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

device::IoWindow* Registers() { return device::MapRegisters(device::Open("/dev/mem", 2), 0xC0000000u, 0x10000); }

// Showing the first frame buffer presents a frame.
void Present(device::IoWindow* registers) {
    registers->Write16(0x2912, 0x1000);
    registers->Write16(0x2914, 0x0310);
}

// A simulation rooted in the given folder, with its input nodes and the frame
// dumps run as the script's frames go by.
void StartIn(const std::string& folder) {
    SimConfig config;
    config.root = folder;
    ResetSim(config);
    InstallInputNodes();
    // Listeners outlive resets: one is enough for every case.
    static bool listening = false;
    if (!listening) AddScriptFrameListener([](uint32_t) { RunFrameDumps(); });
    listening = true;
}

TEST(SimScriptWaiting, ButtonReadsWithoutFramesMoveTheScriptByDeviceTime) {
    SimConfig config;
    ResetSim(config);
    InstallInputNodes();
    ASSERT_TRUE(LoadInputScript("at 2 press A\nat 3 release A\n", nullptr));
    auto node = OpenButtonNode();
    // Reads take device time; two refreshes of it make one script frame.
    const int64_t start = NowMicroseconds();
    int reads = 0;
    while (ReadWord(*node) == 0 && reads < 100000) ++reads;
    EXPECT_EQ(ScriptFrame(), 2u);
    EXPECT_GE(NowMicroseconds() - start, 4 * kRefreshMicroseconds);
    EXPECT_LT(NowMicroseconds() - start, 5 * kRefreshMicroseconds);
    while (ReadWord(*node) != 0 && reads < 200000) ++reads;
    EXPECT_EQ(ScriptFrame(), 3u);

    // A presentation moves the script on its own and starts the wait afresh.
    ASSERT_TRUE(LoadInputScript("at 1 press B\nat 2 release B\n", nullptr));
    device::IoWindow* registers = Registers();
    ASSERT_NE(registers, nullptr);
    const int presented = FrameCount();
    Present(registers);
    EXPECT_EQ(ScriptFrame(), static_cast<uint32_t>(FrameCount()));
    EXPECT_EQ(FrameCount(), presented + 1);
    EXPECT_EQ(ReadWord(*node), kSimB);
    EXPECT_EQ(ReadWord(*node), kSimB);  // no time has gone by
}

TEST(SimScriptWaiting, TheVirtualClockRunsWhileTheButtonsAreRead) {
    SimConfig config;
    ResetSim(config);
    auto node = OpenButtonNode();
    const int64_t start = NowMicroseconds();
    for (int i = 0; i < 10; ++i) ReadWord(*node);
    EXPECT_EQ(NowMicroseconds() - start, 10 * kVirtualQuantumMicroseconds);
}

std::vector<uint8_t> ReadPngRgb(const std::string& path, int& width, int& height) {
    std::vector<uint8_t> rgb;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return rgb;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        width = static_cast<int>(png_get_image_width(png, info));
        height = static_cast<int>(png_get_image_height(png, info));
        png_bytepp rows = png_get_rows(png, info);
        for (int y = 0; y < height; ++y) rgb.insert(rgb.end(), rows[y], rows[y] + width * 3);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return rgb;
}

TEST(SimFrameDumps, ThePresentedPictureIsWrittenAtItsScriptFrame) {
    const host::ScratchFolder scratch("spotwen-dump");
    const std::string& folder = scratch.Folder();
    StartIn(folder);
    ASSERT_TRUE(LoadInputScript("", nullptr));
    ASSERT_TRUE(LoadFrameDumps("at 2 dump two.png\nat 1 press A\n", folder, nullptr));
    std::string error;
    EXPECT_FALSE(LoadFrameDumps("at 2 dump\n", folder, &error));
    EXPECT_EQ(error, "line 1: at 2 dump");
    EXPECT_FALSE(LoadFrameDumps("\nat 2 dump two.png three.png\n", folder, &error));
    EXPECT_EQ(error, "line 2: at 2 dump two.png three.png");
    ASSERT_TRUE(LoadFrameDumps("at 2 dump two.png\n", folder, nullptr));

    // The first frame buffer: pure red, green, blue and white at its corners.
    uint16_t* pixels = reinterpret_cast<uint16_t*>(PhysicalPointer(kFirstFrameBuffer));
    ASSERT_NE(pixels, nullptr);
    pixels[0] = 0xF800;
    pixels[319] = 0x07E0;
    pixels[239 * 320] = 0x001F;
    pixels[239 * 320 + 319] = 0xFFFF;
    device::IoWindow* registers = Registers();
    ASSERT_NE(registers, nullptr);
    Present(registers);
    int width = 0, height = 0;
    EXPECT_TRUE(ReadPngRgb(folder + "/two.png", width, height).empty());
    Present(registers);
    const std::vector<uint8_t> rgb = ReadPngRgb(folder + "/two.png", width, height);
    ASSERT_EQ(width, 320);
    ASSERT_EQ(height, 240);
    auto at = [&rgb](int x, int y) {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * 320 + x) * 3];
        return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
    };
    EXPECT_EQ(at(0, 0), 0xFF0000u);
    EXPECT_EQ(at(319, 0), 0x00FF00u);
    EXPECT_EQ(at(0, 239), 0x0000FFu);
    EXPECT_EQ(at(319, 239), 0xFFFFFFu);
}

// A script file named relative to the folder the program starts in: its
// dumps land beside it even after the program has changed folder.
TEST(SimScriptFile, RelativeScriptsAndDumpsStayInTheStartingFolder) {
    // Started in the folder, which is left again when the test ends.
    const host::ScratchFolder scratch("spotwen-dump", host::ScratchFolder::Enter::kYes);
    const std::string& folder = scratch.Folder();
    StartIn(folder);
    std::FILE* file = std::fopen((folder + "/script.txt").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("at 1 press A\nat 1 dump one.png\n", file);
    std::fclose(file);
    std::string error;
    EXPECT_TRUE(LoadScriptFile("script.txt", &error)) << error;
    // The program's own folder, as the handheld start-up makes it current.
    ASSERT_EQ(mkdir((folder + "/program").c_str(), 0700), 0);
    ASSERT_EQ(chdir((folder + "/program").c_str()), 0);
    device::IoWindow* registers = Registers();
    Present(registers);
    Present(registers);
    int width = 0, height = 0;
    EXPECT_FALSE(ReadPngRgb(folder + "/one.png", width, height).empty());
    EXPECT_EQ(width, 320);
    EXPECT_EQ(CurrentButtonWord(), kSimA);
}

TEST(SimScriptFile, AMissingFileOrABadLineIsNamedWithItsFileAndLine) {
    const host::ScratchFolder scratch("spotwen-script");
    const std::string& folder = scratch.Folder();
    ResetSim(SimConfig());
    std::string error;
    EXPECT_FALSE(LoadScriptFile(folder + "/none.txt", &error));
    EXPECT_EQ(error, "cannot read script " + folder + "/none.txt");
    struct Case {
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {"at 1 press A\nat 2 press JUMP\n", "line 2: at 2 press JUMP"},
        {"at 1 press A\nat 2 release A\nat 3 dump\n", "line 3: at 3 dump"},
        {"\nat 2 dmp x.png\n", "line 2: at 2 dmp x.png"},
    };
    for (const Case& c : cases) {
        std::FILE* file = std::fopen((folder + "/bad.txt").c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs(c.text, file);
        std::fclose(file);
        EXPECT_FALSE(LoadScriptFile(folder + "/bad.txt", &error)) << c.text;
        EXPECT_EQ(error, "bad script " + folder + "/bad.txt, " + c.line);
    }
}

}  // namespace
