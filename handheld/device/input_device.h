// InputDevice on the handheld: the button word of the button device, decoded
// as joystick 0 and through a fixed key map onto the engine's scan codes, and
// the touch screen (F200 only) as the mouse. Same interface as the desktop
// object, so the shared input commands run over it unchanged.
#pragma once

#include <cstdint>

#include "handheld/device/input_types.h"
#include "handheld/device/touch_calibration.h"
#include "platform/window_handle.h"

constexpr int32_t kTouchScreenWidth = 320;
constexpr int32_t kTouchScreenHeight = 240;
// Touch reads closer together than this repeat the last sample.
constexpr uint32_t kTouchReadIntervalMs = 32;

class InputDevice {
public:
    InputDevice() = default;
    virtual ~InputDevice();
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    // Opens the button and touch devices and reads the touch calibration;
    // the arguments are not used. Answers 1.
    int32_t InitInput(WindowHandle inputWindow, uintptr_t instance, bool exclusiveMouse);
    void BuildScanCodeTable(bool) {}
    // Reads the button word; a short read prints "GPIO READ ERROR" and keeps
    // what came.
    void PollKeyboard();
    // The key map on the button word just polled.
    bool KeyDown(int32_t scanCode);

    // The touch screen as the mouse; 0 without a touch device or when a
    // read gives nothing.
    uint8_t ReadMouseDevice(MouseSample& sample);
    uint8_t AnyMouseButtonDown();
    // There is no pointer: the setting is only kept.
    void ApplyPointerSetting(bool visible) { pointerVisible = visible ? 1 : 0; }

    // Decodes the button word as joystick 0 (the number is ignored); answers 1.
    uint8_t ReadJoystick(DIJOYSTATE& state, int32_t joystick);
    void SetJoystickForce(int32_t, int32_t, float, float, float) {}
    // "GP2X" for 0..count-1, else "".
    const char* GetJoystickName(int32_t joystick) const;
    int32_t GetJoystickCount() const { return joystickCount; }

    uint8_t ScanCodeToChar(int32_t scanCode);
    // The first mapped key down that types a character; a character equal to
    // the last one reported answers 0, so a held button types once.
    uint8_t ReadTypedChar();
    uint8_t TypedCharPending();

    // True when the touch screen opened (the F200).
    bool HasTouchScreen() const { return touchFd >= 0; }

    int32_t mouseX = 100;
    int32_t mouseY = 100;
    uint32_t buttonWord = 0;
    int32_t buttonFd = -1;
    int32_t touchFd = -1;
    uint8_t pointerVisible = 0;
    int32_t joystickCount = 0;
    // Set by its users; the touch read interval stands in for clearing it.
    uint8_t newSample = 1;
    int16_t lastTouchX = 0, lastTouchY = 0, lastWheel = 0;

    TouchCalibration calibration;
    uint32_t nextTouchReadMs = 0;
    MouseSample lastTouchSample;
    uint8_t lastTypedChar = 0;

private:
    void LoadCalibration();
    // One 16-byte sample: false when the read gives nothing.
    bool ReadTouchSample(uint16_t& pressure, uint16_t& rawX, uint16_t& rawY);
};
