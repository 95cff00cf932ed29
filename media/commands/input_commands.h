// The BASIC-facing input commands and waits: keys by scan code, typed
// characters, joysticks, the mouse and its pointer, the three waits and line
// input. Compiled into each program against that program's InputDevice.
#pragma once

#include "runtime/strval.h"

double ReadKeyState(double scanCode);
StrVal GetTypedCharText();

double ReadJoystickButton(double joystick, double button);
double ReadJoystickX(double joystick);
double ReadJoystickY(double joystick);
double ReadJoystickZ(double joystick);
double ReadJoystickRx(double joystick);
double ReadJoystickRy(double joystick);
double ReadJoystickRz(double joystick);
double ReadJoystickHatX(double joystick);
double ReadJoystickHatY(double joystick);
void ReadJoystickState(double& x, double& y, double& button1, double& button2);
StrVal ReadJoystickName(double joystick);
double CountJoysticks();
void JoystickForce(double joystick, double durationMs, double x, double y);

void ReadMouseState(double& x, double& y, double& button1, double& button2);
double ReadMouseValue(double n);
void ShowMousePointer(double visible);
void SetMousePosition(double x, double y);

void WaitForAnyInput();
void WaitForKey();
void WaitForMouseClick();
void InputLine(StrVal& text, double x, double y);
void InputNumber(double& number, double x, double y);
