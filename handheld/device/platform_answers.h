// The handheld's answers to the platform-information keys: "GP2X" for the
// empty key, no GL extensions, the device identity, the model by whether the
// touch screen opened, and the battery level.
#pragma once

#include "runtime/strval.h"

// Makes GetPlatformInfo answer for the handheld. InitInput installs it.
void InstallHandheldPlatformInfo();

// The "ID" answer: the device identity, else the drive identity, else "FA17ED".
StrVal HandheldIdentityText();
// The "DEVICE" answer: "F200" when the engine's input device has its touch
// screen open, else "F100".
StrVal HandheldModelText();
