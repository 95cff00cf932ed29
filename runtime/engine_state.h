// EngineState: the engine's process-wide state. There is no engine object;
// command functions read and write these fields directly (main thread only).
#pragma once

#include <cstdint>

#include "platform/window_handle.h"
#include "runtime/strval.h"

class OpenGLRainbows;
class InputDevice;
class SoundDevice;
class SoundSlot;
struct NetSession;
class Rainbows3D;
struct ArchiveReader;

// One instance, engine, is shared by the command functions; every field starts at the default
// shown. SignalBreakpoint, for example, reads mainWindow and clears paused directly.
struct EngineState {
    WindowHandle mainWindow = 0;
    StrVal title;
    uint8_t pauseWhenInactive = 1;
    uint8_t paused = 0;
    int32_t hidePointer = 1;
    int32_t framesPerSecond = 60;
    int32_t fullScreen = 0;
    int32_t debug = 0;
    int32_t samples = 0;
    int32_t width = 320;
    int32_t height = 240;
    double errorCode = 0;
    double errorLine = 0;
    double currentFile = 0;
    double currentLine = 0;
    WindowHandle musicWindow = 0;
    double musicEndTime = 0;
    double musicVolume = -1.0;
    OpenGLRainbows* renderer = nullptr;
    InputDevice* inputDevice = nullptr;
    SoundDevice* soundDevice = nullptr;
    // Only the pointer lives here; the engine state neither creates nor frees the records.
    SoundSlot* soundSlots = nullptr;  // 256 records
    NetSession* netSession = nullptr;
    Rainbows3D* rainbows3D = nullptr;  // never freed
    int32_t currentFont = 0;
    double nowMs = 0;
    double previousMs = 0;
    double startMs = 0;
    ArchiveReader* mediaArchive = nullptr;
    ArchiveReader* musicArchive = nullptr;
    StrVal commandLine;
    uint8_t escEndsProgram = 1;
};

// The single definition lives elsewhere; every command function in these files refers to this one
// object.
extern EngineState engine;

WindowHandle GetMainWindow();
void SetPauseWhenInactive(double flag);
void SetEscEndsProgram(double flag);
