// InputDevice over the button device, "/dev/GPIO", and the touch screen,
// "/dev/touchscreen/wm97xx" with its calibration file "/etc/pointercal".
// Every device access goes through the device seam.
#include "handheld/device/input_device.h"

#include <fcntl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "handheld/device/button_map.h"
#include "handheld/device/platform_answers.h"
#include "platform/device/device_io.h"

namespace {

constexpr const char* kButtonDevice = "/dev/GPIO";
constexpr const char* kTouchDevice = "/dev/touchscreen/wm97xx";
constexpr const char* kCalibrationFile = "/etc/pointercal";
constexpr size_t kCalibrationMaxBytes = 200;
// A touch read asks for 16 bytes, but only the first six are used: pressure, then X, then Y.
constexpr size_t kTouchSampleBytes = 16;
// Up to this many accepted samples are averaged, from at most this many extra reads.
constexpr int kTouchAverageSamples = 6;
constexpr int kTouchExtraReads = 8;

void PrintLine(const char* text) {
    std::printf("%s\n", text);
    std::fflush(stdout);
}

}  // namespace

InputDevice::~InputDevice() {
    pointerVisible = 1;
    if (buttonFd >= 0) device::Close(buttonFd);
    if (touchFd >= 0) device::Close(touchFd);
    buttonFd = -1;
    touchFd = -1;
}

// Always answers 1: a missing button or touch device is only printed, and the calibration is
// loaded only when the touch device opened.
int32_t InputDevice::InitInput(WindowHandle, uintptr_t, bool) {
    joystickCount = 1;
    buttonFd = device::Open(kButtonDevice, O_RDWR | O_NONBLOCK);
    // Non-blocking, so that a driver with nothing to report never stalls the frame.
    touchFd = device::Open(kTouchDevice, O_RDONLY | O_NONBLOCK);
    if (buttonFd < 0) PrintLine("GPIO device not present");
    if (touchFd < 0)
        PrintLine("wm97xx device not present");
    else
        LoadCalibration();
    buttonWord = 0;
    // "DEVICE" and the other machine answers come from this device now.
    InstallHandheldPlatformInfo();
    return 1;
}

void InputDevice::LoadCalibration() {
    const std::string path = device::HostPath(kCalibrationFile);
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return;
    // The buffer is one byte longer than the read and starts zeroed, so the text stays
    // zero-terminated; a missing file leaves the calibration as it was.
    char text[kCalibrationMaxBytes + 1] = {};
    const size_t length = std::fread(text, 1, kCalibrationMaxBytes, file);
    std::fclose(file);
    ParseTouchCalibration(text, length, calibration);
}

void InputDevice::PollKeyboard() {
    // The word is cleared first and the bytes start zeroed, so after a short or failed read the
    // buttons whose bytes did not come read as released.
    buttonWord = 0;
    uint8_t bytes[4] = {};
    const ssize_t got = device::Read(buttonFd, bytes, sizeof bytes);
    if (got < static_cast<ssize_t>(sizeof bytes)) PrintLine("GPIO READ ERROR");
    // The word is little-endian; whatever part of it came is kept.
    buttonWord = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// Answers from the word of the last PollKeyboard and reads no device itself.
bool InputDevice::KeyDown(int32_t scanCode) { return ButtonKeyDown(buttonWord, scanCode); }

// The joystick number is ignored: every index decodes the same word and answers 1.
uint8_t InputDevice::ReadJoystick(DIJOYSTATE& state, int32_t) {
    DecodeButtonWord(buttonWord, state);
    return 1;
}

const char* InputDevice::GetJoystickName(int32_t joystick) const {
    return joystick >= 0 && joystick < joystickCount ? "GP2X" : "";
}

uint8_t InputDevice::ScanCodeToChar(int32_t scanCode) { return ButtonScanCodeToChar(scanCode); }

uint8_t InputDevice::ReadTypedChar() {
    PollKeyboard();
    uint8_t typed = 0;
    // Codes are tried upwards and the first down one with a nonzero character wins; with B held,
    // code 32 comes before 45 and types a space.
    for (int32_t code = 0; code < 255 && typed == 0; ++code)
        if (KeyDown(code)) typed = ButtonScanCodeToChar(code);
    if (typed >= 'a' && typed <= 'z' && (buttonWord & (kButtonL | kButtonR)) != 0) typed -= 'a' - 'A';
    // A held button types only once: repeats answer 0 until the character changes, and a release
    // stores 0, so the next press types again.
    if (typed == lastTypedChar) return 0;
    lastTypedChar = typed;
    return typed;
}

// This reads and consumes a character just as ReadTypedChar does, so a ReadTypedChar call right
// after it, with the same button held, answers 0.
uint8_t InputDevice::TypedCharPending() { return ReadTypedChar() != 0 ? 1 : 0; }

bool InputDevice::ReadTouchSample(uint16_t& pressure, uint16_t& rawX, uint16_t& rawY) {
    uint8_t sample[kTouchSampleBytes] = {};
    const ssize_t got = device::Read(touchFd, sample, sizeof sample);
    // Pressure and both positions must have come.
    if (got < 6) return false;
    pressure = static_cast<uint16_t>(sample[0] | (sample[1] << 8));
    rawX = static_cast<uint16_t>(sample[2] | (sample[3] << 8));
    rawY = static_cast<uint16_t>(sample[4] | (sample[5] << 8));
    return true;
}

uint8_t InputDevice::ReadMouseDevice(MouseSample& sample) {
    sample = lastTouchSample;
    const uint32_t now = device::Ticks();
    // Reads are spaced at least kTouchReadIntervalMs apart; a call in between hands back the last
    // sample unchanged and answers 1.
    if (now < nextTouchReadMs) return 1;
    nextTouchReadMs = now + kTouchReadIntervalMs;
    sample.left = sample.right = sample.middle = sample.wheel = 0;

    if (touchFd < 0) {
        sample = MouseSample();
        return 0;
    }
    uint16_t pressure = 0, rawX = 0, rawY = 0;
    // A failed read answers 0 with the buttons cleared and leaves the stored sample as it was.
    if (!ReadTouchSample(pressure, rawX, rawY)) return 0;
    if (pressure != 0) {
        int64_t sumX = TouchScreenX(calibration, rawX);
        int64_t sumY = TouchScreenY(calibration, rawY);
        int counted = 1;
        // The first sample counts as one; up to 8 more reads add the ones that have pressure and
        // stop once 6 are counted, so a failed or released read only uses up a try.
        for (int extra = 0; counted < kTouchAverageSamples && extra < kTouchExtraReads; ++extra) {
            if (!ReadTouchSample(pressure, rawX, rawY) || pressure == 0) continue;
            sumX += TouchScreenX(calibration, rawX);
            sumY += TouchScreenY(calibration, rawY);
            ++counted;
        }
        const int64_t x = TouchAverage(sumX, counted);
        const int64_t y = TouchAverage(sumY, counted);
        // An average that falls off the screen leaves the button up and the position as it was;
        // otherwise dx and dy are the moves from the last accepted point.
        if (x >= 0 && x < kTouchScreenWidth && y >= 0 && y < kTouchScreenHeight) {
            sample.left = 1;
            sample.dx = static_cast<int16_t>(x - lastTouchX);
            sample.dy = static_cast<int16_t>(y - lastTouchY);
            mouseX = static_cast<int32_t>(x);
            mouseY = static_cast<int32_t>(y);
            lastTouchX = static_cast<int16_t>(x);
            lastTouchY = static_cast<int16_t>(y);
            lastWheel = sample.wheel;
        }
    }
    lastTouchSample = sample;
    return 1;
}

uint8_t InputDevice::AnyMouseButtonDown() {
    newSample = 1;
    MouseSample sample;
    ReadMouseDevice(sample);
    // The buttons reported are those of whatever ReadMouseDevice gives, which within the read
    // interval is the last sample.
    return sample.left != 0 || sample.right != 0 || sample.middle != 0 ? 1 : 0;
}
