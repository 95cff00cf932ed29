// The simulated buttons and touch screen: "/dev/GPIO" gives the button word
// of the window's keys, the input script and the test setter together;
// "/dev/touchscreen/wm97xx" (F200) gives touch samples of the window's left
// mouse button (a click of any length reaches the next read), the script or
// the test setter, as raw readings that the calibration in the simulated
// root's "/etc/pointercal" maps back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/device/sim_device.h"

namespace device::sim {

// Button word bits, set = pressed.
enum SimButton : uint32_t {
    kSimUp = 1u << 0, kSimUpLeft = 1u << 1, kSimLeft = 1u << 2, kSimDownLeft = 1u << 3,
    kSimDown = 1u << 4, kSimDownRight = 1u << 5, kSimRight = 1u << 6, kSimUpRight = 1u << 7,
    kSimStart = 1u << 8, kSimSelect = 1u << 9, kSimL = 1u << 10, kSimR = 1u << 11,
    kSimA = 1u << 12, kSimB = 1u << 13, kSimX = 1u << 14, kSimY = 1u << 15,
    kSimVolumeUp = 1u << 16, kSimVolumeDown = 1u << 17, kSimStickPush = 1u << 18,
};

// The buttons the window's keys hold or tapped since the last presentation (arrows, keypad diagonals, Z A, X B,
// A X, S Y, Q L, W R, Return Start, right Shift Select, Page Up or + volume
// up, Page Down or - volume down, Space stick push; Escape and closing the
// window hold both volume buttons, the device's Escape).
uint32_t HostButtons(const HostInput& input);

// Test setters; each source is kept until changed.
void SetTestButtons(uint32_t word);
void SetTestTouch(int x, int y);
void ReleaseTestTouch();
// The script's own sources (also set by RunInputScriptTo).
void SetScriptButtons(uint32_t word);
void SetScriptTouch(bool down, int x, int y);

// Options: how many bytes a button read delivers (4; fewer makes short
// reads), and whether a touch read with nothing pressed answers nothing
// instead of a sample with pressure 0.
void SetButtonReadBytes(size_t bytes);
void SetTouchIdleReadsNothing(bool nothing);

// The word a button read delivers now (after pumping the window's events).
uint32_t CurrentButtonWord();
// Where the screen is touched now, in device pixels; false when it is not.
bool CurrentTouch(int& x, int& y);

// The touch screen's calibration as "/etc/pointercal" holds it
// (a, b, c, d, e, f, s), and the raw reading that maps to a pixel.
struct SimCalibration {
    int32_t a = 6203, b = 0, c = -1501397, d = 0, e = -4200, f = 16132680, s = 65536;
};
SimCalibration ReadSimCalibration(const std::string& path);
uint16_t RawForPixel(int32_t scale, int32_t offset, int pixel);

// The input script: lines "at <frame> press <buttons>", "at <frame> release
// <buttons>", "at <frame> touch <x> <y>" and "at <frame> release" (the
// touch). Button names: UP, UPLEFT, LEFT, DOWNLEFT, DOWN, DOWNRIGHT, RIGHT,
// UPRIGHT, START, SELECT, L, R, A, B, X, Y, VOLUP, VOLDOWN, STICK. Lines
// "at <frame> dump <file>" belong to the frame dumps; blank lines and lines
// whose first word starts with "#" are skipped. False, with the line in error
// (ScriptLineError), for any other line, one with a word too many or too
// few, a number out of range or an unknown verb or button.
bool LoadInputScript(const std::string& text, std::string* error);
// How a script loader names a bad line: "line <number>: <text>".
std::string ScriptLineError(int number, const std::string& line);
// Applies the script's events up to and including this frame (frames are
// counted by presentations: frame n has been presented n times).
void RunInputScriptTo(uint32_t frame);
// The script's frame: presentations plus the frames a program waited out by
// reading the buttons for two display refreshes without presenting.
uint32_t ScriptFrame();
// A presentation (the frame count so far) and a button read move the script.
void ScriptPresented(int frameCount);
void ScriptButtonsRead();
// Called whenever the script's frame moves (other script events: dumps).
void AddScriptFrameListener(std::function<void(uint32_t frame)> listener);

// Device nodes ("/dev/GPIO" and, on the F200, "/dev/touchscreen/wm97xx").
std::unique_ptr<DeviceFile> OpenButtonNode();
std::unique_ptr<DeviceFile> OpenTouchNode();

// Registers the input, battery and identity nodes (present or absent by the
// model at each open) and the I2C controller, and runs the input script on
// every presented frame. A second call registers the nodes again and
// changes nothing else.
void InstallInputNodes();
// Removes the nodes again (registrations outlive simulation resets); the
// I2C controller and the script stay.
void RemoveInputNodes();

}  // namespace device::sim
