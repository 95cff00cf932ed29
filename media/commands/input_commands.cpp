// The input commands and waits over the program's one InputDevice. Numbers
// naming a key, joystick, button or position are truncated toward zero.
#include "media/commands/input_commands.h"

#include "input_device.h"
#include "media/commands/line_input_view.h"
#include "media/commands/music_commands.h"
#include "platform/host.h"
#include "renderer.h"
#include "runtime/convert.h"
#include "runtime/engine_state.h"
#include "runtime/errors.h"
#include "runtime/lifecycle.h"
#include "runtime/strval_ops.h"

namespace {

// One WaitForAnyInput call that sees no input makes 15 passes and sleeps 5 ms after each, so it
// returns after at least 75 ms; WaitForKey and WaitForMouseClick call it repeatedly while they
// wait.
constexpr int kWaitPasses = 15;
constexpr uint32_t kWaitPassMs = 5;
// The cursor toggles when idleFrames passes 20, so it flips on every 21st frame without typing.
constexpr int kBlinkFrames = 20;

// Reads joystick j; false (state untouched) for a number without a device.
bool ReadJoystickOf(double joystick, DIJOYSTATE& state) {
    // With no device the caller's zero-initialised state is left as it is, so every reader built
    // on this reports 0.
    if (!engine.inputDevice) return false;
    return engine.inputDevice->ReadJoystick(state, DoubleToInt(joystick)) != 0;
}

double AxisValue(double joystick, int32_t DIJOYSTATE::*axis) {
    DIJOYSTATE state{};
    if (!ReadJoystickOf(joystick, state)) return 0;
    // The raw axis is scaled by 32767 and clamped to -1..1: 16384 gives about 0.5, and -32768
    // gives -1.00003, which is clamped to -1.0.
    const double value = state.*axis / 32767.0;
    return value > 1.0 ? 1.0 : (value < -1.0 ? -1.0 : value);
}

// Point of view 0 in hundredths of a degree; centred when nothing was read.
uint32_t PointOfView(double joystick) {
    DIJOYSTATE state{};
    // 0xFFFFFFFF matches none of 0, 9000, 18000 or 27000, so both hat readers give 0 for a missing
    // joystick.
    if (!ReadJoystickOf(joystick, state)) return 0xFFFFFFFFu;
    return state.rgdwPOV[0];
}

void ScreenLimits(int32_t& width, int32_t& height) {
    // Without a renderer the engine's stored width and height bound the mouse instead.
    width = engine.renderer ? engine.renderer->width : engine.width;
    height = engine.renderer ? engine.renderer->height : engine.height;
}

// The waits keep the music looping and the window answering.
void ServiceWhileWaiting() {
    RunMusicCheck();
    // When the renderer's message dispatch reports false, the wait ends the whole program instead
    // of returning.
    if (engine.renderer && !engine.renderer->DispatchPendingMessages()) ProgramEnd();
}

}  // namespace

double ReadKeyState(double scanCode) {
    if (!engine.inputDevice) return 0;
    engine.inputDevice->PollKeyboard();
    // The number is cast to 16 bits and then masked to its low 8 bits, so 257 reads key 1 and -1
    // reads key 255.
    const int32_t key = static_cast<int16_t>(DoubleToInt(scanCode)) & 0xFF;
    return engine.inputDevice->KeyDown(key) ? 1.0 : 0.0;
}

StrVal GetTypedCharText() {
    const uint8_t typed = engine.inputDevice ? engine.inputDevice->ReadTypedChar() : 0;
    if (typed == 0) return StrVal();
    const char text[2] = {static_cast<char>(typed), 0};
    return StrVal(text);
}

double ReadJoystickButton(double joystick, double button) {
    const int32_t index = DoubleToInt(button);
    // The button index is checked before the device is read, so only buttons 0..31 are ever looked
    // up.
    if (index < 0 || index >= 32) return 0;
    DIJOYSTATE state{};
    if (!ReadJoystickOf(joystick, state)) return 0;
    return state.rgbButtons[index];
}

double ReadJoystickX(double joystick) { return AxisValue(joystick, &DIJOYSTATE::lX); }
double ReadJoystickY(double joystick) { return AxisValue(joystick, &DIJOYSTATE::lY); }
double ReadJoystickZ(double joystick) { return AxisValue(joystick, &DIJOYSTATE::lZ); }
double ReadJoystickRx(double joystick) { return AxisValue(joystick, &DIJOYSTATE::lRx); }
double ReadJoystickRy(double joystick) { return AxisValue(joystick, &DIJOYSTATE::lRy); }
double ReadJoystickRz(double joystick) { return AxisValue(joystick, &DIJOYSTATE::lRz); }

double ReadJoystickHatX(double joystick) {
    const uint32_t pov = PointOfView(joystick);
    // Only the exact right (9000) and left (27000) directions count, so a diagonal such as 4500
    // gives 0.
    return pov == 9000 ? 1.0 : (pov == 27000 ? -1.0 : 0.0);
}

double ReadJoystickHatY(double joystick) {
    const uint32_t pov = PointOfView(joystick);
    return pov == 0 ? -1.0 : (pov == 18000 ? 1.0 : 0.0);
}

void ReadJoystickState(double& x, double& y, double& button1, double& button2) {
    DIJOYSTATE state{};
    // The result is ignored because a failed read leaves the state zeroed, which makes all four
    // outputs 0.
    ReadJoystickOf(0, state);
    // Truncation toward zero gives ±1 only when the axis reaches ±30000: 29999 gives 0 and 32767
    // gives 1.
    x = static_cast<int32_t>(state.lX / 30000.0);
    y = static_cast<int32_t>(state.lY / 30000.0);
    button1 = state.rgbButtons[0];
    button2 = state.rgbButtons[1];
}

StrVal ReadJoystickName(double joystick) {
    // The whole stored name, which may be longer than 256 bytes.
    return StrVal(engine.inputDevice ? engine.inputDevice->GetJoystickName(DoubleToInt(joystick)) : "");
}

double CountJoysticks() { return engine.inputDevice ? engine.inputDevice->GetJoystickCount() : 0; }

void JoystickForce(double joystick, double durationMs, double x, double y) {
    if (!engine.inputDevice) return;
    engine.inputDevice->SetJoystickForce(DoubleToInt(joystick), 1, static_cast<float>(durationMs),
                                         static_cast<float>(x), static_cast<float>(y));
}

void ReadMouseState(double& x, double& y, double& button1, double& button2) {
    MouseSample sample;
    InputDevice* input = engine.inputDevice;
    if (!input) {
        x = y = button1 = button2 = 0;
        return;
    }
    input->ReadMouseDevice(sample);
    int32_t width = 0, height = 0;
    ScreenLimits(width, height);
    // The engine position itself is kept inside the screen.
    if (input->mouseX >= width) input->mouseX = width - 1;
    if (input->mouseY >= height) input->mouseY = height - 1;
    if (input->mouseX < 0) input->mouseX = 0;
    if (input->mouseY < 0) input->mouseY = 0;
    // The position comes from the device's stored mouseX and mouseY after clamping, while the
    // buttons come from this call's sample.
    x = input->mouseX;
    y = input->mouseY;
    button1 = sample.left ? 1 : 0;
    button2 = sample.right ? 1 : 0;
}

double ReadMouseValue(double n) {
    MouseSample sample;
    // A failed read gives 0 for every selector; selectors 0..5 pick dx, dy, wheel, left, right and
    // middle, and any other number gives 0.
    if (!engine.inputDevice || !engine.inputDevice->ReadMouseDevice(sample)) return 0;
    switch (DoubleToInt(n)) {
        case 0: return sample.dx;
        case 1: return sample.dy;
        case 2: return sample.wheel;
        case 3: return sample.left ? 1 : 0;
        case 4: return sample.right ? 1 : 0;
        case 5: return sample.middle ? 1 : 0;
        default: return 0;
    }
}

void ShowMousePointer(double visible) {
    if (engine.inputDevice) engine.inputDevice->ApplyPointerSetting(DoubleToFlag(visible));
}

void SetMousePosition(double x, double y) {
    if (!engine.inputDevice) return;
    // The stored position is set without limits; the next ReadMouseState clamps it into the
    // screen.
    engine.inputDevice->mouseX = DoubleToInt(x);
    engine.inputDevice->mouseY = DoubleToInt(y);
}

void WaitForAnyInput() {
    InputDevice* input = engine.inputDevice;
    if (!input) return;
    double refX = 0, refY = 0, refLeft = 0, refRight = 0;
    // The reference reading is taken before the passes, so any later change in position or buttons
    // ends the wait.
    ReadMouseState(refX, refY, refLeft, refRight);
    for (int pass = 0; pass < kWaitPasses; ++pass) {
        ServiceWhileWaiting();
        input->PollKeyboard();
        input->newSample = 1;
        // When escEndsProgram is set, key 129 or key 1 ends the program from inside the wait.
        if (engine.escEndsProgram && (input->KeyDown(129) || input->KeyDown(1))) ProgramEnd();
        // Each of the codes 0..254 goes through ReadKeyState, which polls the keyboard again for
        // every code.
        for (int code = 0; code < 255; ++code)
            if (ReadKeyState(code) != 0) return;

        double x = 0, y = 0, left = 0, right = 0;
        ReadMouseState(x, y, left, right);
        if (x != refX || y != refY || left != refLeft || right != refRight) return;

        // Every joystick is checked from the last to the first; the analogue axes count only
        // beyond a dead zone of 0.1.
        for (int joystick = input->GetJoystickCount() - 1; joystick >= 0; --joystick) {
            for (int button = 0; button < 32; ++button)
                if (ReadJoystickButton(joystick, button) != 0) return;
            if (ReadJoystickX(joystick) > 0.1 || ReadJoystickX(joystick) < -0.1) return;
            if (ReadJoystickY(joystick) > 0.1 || ReadJoystickY(joystick) < -0.1) return;
            if (ReadJoystickZ(joystick) > 0.1 || ReadJoystickZ(joystick) < -0.1) return;
            if (ReadJoystickHatX(joystick) != 0 || ReadJoystickHatY(joystick) != 0) return;
        }
        // The sleep is reached only on a pass with no input, because any input returns at once.
        host::GetClock().Sleep(kWaitPassMs);
    }
}

void WaitForKey() {
    InputDevice* input = engine.inputDevice;
    if (!input) return;
    // Each loop iteration lasts at most one WaitForAnyInput period before the pending character is
    // checked again.
    while (input->TypedCharPending() == 0) {
        ServiceWhileWaiting();
        WaitForAnyInput();
    }
    // The reported key is let go (or nothing new comes) before going on.
    while (input->TypedCharPending() != 0) {
    }
}

void WaitForMouseClick() {
    InputDevice* input = engine.inputDevice;
    if (!input) return;
    // Buttons already held are waited out first, so a click still in progress does not end the
    // wait.
    while (input->AnyMouseButtonDown() != 0) {
    }
    while (input->AnyMouseButtonDown() == 0) WaitForAnyInput();
}

void InputLine(StrVal& text, double x, double y) {
    InputDevice* input = engine.inputDevice;
    if (!input) return;
    // The current screen is grabbed once as the backdrop, redrawn under the text on every frame,
    // and freed when Enter ends the input.
    GrabLineInputBackdrop();
    DrawLineInputBackdrop();
    DrawLineInputText(text, static_cast<float>(x), static_cast<float>(y));
    const float textX = static_cast<float>(DoubleToInt(x));
    const float textY = static_cast<float>(DoubleToInt(y));
    bool cursorShown = false;
    int idleFrames = 0;
    for (;;) {
        AdvanceFrame();
        const uint8_t typed = input->ReadTypedChar();
        // Code 10 ends the input, code 8 removes the last character if there is one, and any other
        // nonzero code is appended.
        if (typed == 10) break;
        if (typed == 8) {
            if (StrValLength(text) > 0) StrValTruncate(text, StrValLength(text) - 1);
        } else if (typed != 0) {
            const char character[2] = {static_cast<char>(typed), 0};
            StrValAppendText(text, character);
        } else if (++idleFrames > kBlinkFrames) {
            // Only frames without typing count toward the cursor's blink.
            cursorShown = !cursorShown;
            idleFrames = 0;
        }
        DrawLineInputBackdrop();
        // The underscore is added to a copy, so the returned text never contains the cursor.
        StrVal shown(text);
        if (cursorShown) StrValAppendText(shown, "_");
        DrawLineInputText(shown, textX, textY);
    }
    FreeLineInputBackdrop();
}

void InputNumber(double& number, double x, double y) {
    StrVal text;
    // The text starts empty, so the number comes only from what was typed.
    InputLine(text, x, y);
    number = StrValToNumber(text);
}
