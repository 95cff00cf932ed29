// The simulated touch screen "/dev/touchscreen/wm97xx": 16-byte samples of
// pressure and raw x, y, computed back from the pixel through the
// calibration the program reads from the same "/etc/pointercal".
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/device/device_io.h"
#include "platform/device/sim_input.h"
#include "platform/device/sim_internal.h"

namespace device::sim {
namespace {

// A sample holds pressure, raw x and raw y as little-endian 16-bit values at bytes 0, 2 and 4,
// with the rest zero; the whole sample is zero when nothing touches.
constexpr size_t kSampleBytes = 16;
constexpr uint16_t kPressed = 500;

// CurrentTouch takes the first active source: the test touch, then the script touch, then a held
// host mouse, then a pending host tap.
struct TouchSources {
    bool testDown = false;
    int testX = 0, testY = 0;
    bool scriptDown = false;
    int scriptX = 0, scriptY = 0;
    bool idleReadsNothing = false;
};

TouchSources& Sources() {
    static TouchSources sources;
    return sources;
}

void PutU16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

class TouchNode : public DeviceFile {
public:
    // The calibration is copied when the node opens, so a later change to the file reaches only
    // nodes opened after it.
    explicit TouchNode(const SimCalibration& calibration) : calibration_(calibration) {}

    ssize_t Read(void* buffer, size_t size) override {
        int x = 0, y = 0;
        const bool down = CurrentTouch(x, y);
        // This read hands a pending tap to the program.
        if (down) State().hostInput.mouseTapRead = State().hostInput.mouseTapped;
        // With idleReadsNothing set, a read with no touch fails with -1; otherwise it returns an
        // all-zero sample.
        if (!down && Sources().idleReadsNothing) return -1;
        uint8_t sample[kSampleBytes] = {};
        if (down) {
            PutU16(sample, kPressed);
            // x uses calibration fields a and c, and y uses e and f; the other fields are not used
            // here.
            PutU16(sample + 2, RawForPixel(calibration_.a, calibration_.c, x));
            PutU16(sample + 4, RawForPixel(calibration_.e, calibration_.f, y));
        }
        // A shorter buffer gets the first size bytes of the sample.
        const size_t count = size < kSampleBytes ? size : kSampleBytes;
        std::memcpy(buffer, sample, count);
        return static_cast<ssize_t>(count);
    }

private:
    SimCalibration calibration_;
};

}  // namespace

void SetTestTouch(int x, int y) {
    Sources().testDown = true;
    Sources().testX = x;
    Sources().testY = y;
}

void ReleaseTestTouch() { Sources().testDown = false; }

void SetScriptTouch(bool down, int x, int y) {
    Sources().scriptDown = down;
    Sources().scriptX = x;
    Sources().scriptY = y;
}

void SetTouchIdleReadsNothing(bool nothing) { Sources().idleReadsNothing = nothing; }

bool CurrentTouch(int& x, int& y) {
    const TouchSources& s = Sources();
    if (s.testDown) {
        x = s.testX;
        y = s.testY;
        return true;
    }
    if (s.scriptDown) {
        x = s.scriptX;
        y = s.scriptY;
        return true;
    }
    const HostInput& host = CurrentHostInput();
    if (host.mouseDown) {
        x = host.mouseX;
        y = host.mouseY;
        return true;
    }
    if (host.mouseTapped) {
        x = host.tapX;
        y = host.tapY;
        return true;
    }
    return false;
}

// Parses up to seven decimal numbers into a, b, c, d, e, f and s in that order, from at most 200
// bytes. Parsing stops at the first non-number and leaves the remaining fields as
// default-constructed; a missing file leaves all of them so.
SimCalibration ReadSimCalibration(const std::string& path) {
    SimCalibration calibration;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return calibration;
    char text[201] = {};
    std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    int32_t* fields[] = {&calibration.a, &calibration.b, &calibration.c, &calibration.d,
                         &calibration.e, &calibration.f, &calibration.s};
    char* at = text;
    for (int32_t* field : fields) {
        char* end = nullptr;
        const long value = std::strtol(at, &end, 10);
        if (end == at) break;
        *field = static_cast<int32_t>(value);
        at = end;
    }
    return calibration;
}

// Inverts pixel = (raw * scale + offset) >> 16 to the nearest raw value: scale 20, offset 0 and
// pixel 10 give target 688128 and raw 34406, and 34406 * 20 >> 16 is 10.
uint16_t RawForPixel(int32_t scale, int32_t offset, int pixel) {
    // A zero scale maps every pixel to 0.
    if (scale == 0) return 0;
    // Aim at the middle of the pixel, so that the program's ">> 16" lands on it.
    const int64_t target = (static_cast<int64_t>(pixel) << 16) + 32768 - offset;
    int64_t raw = target / scale;
    const int64_t rest = target % scale;
    // Division truncates toward zero, so a remainder of at least half the scale moves raw one step
    // away from zero, in the sign of the quotient.
    if (2 * (rest < 0 ? -rest : rest) >= (scale < 0 ? -static_cast<int64_t>(scale) : scale))
        raw += ((target < 0) != (scale < 0)) ? -1 : 1;
    // Clamped to the 16-bit range of the sample field.
    if (raw < 0) raw = 0;
    if (raw > 0xFFFF) raw = 0xFFFF;
    return static_cast<uint16_t>(raw);
}

std::unique_ptr<DeviceFile> OpenTouchNode() {
    return std::make_unique<TouchNode>(ReadSimCalibration(device::HostPath("/etc/pointercal")));
}

}  // namespace device::sim
