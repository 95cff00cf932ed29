// GetPlatformInfo's handheld answers, installed as its override. "TIME" and
// unknown keys keep the shared answers.
#include "handheld/device/platform_answers.h"

#include <cstring>
#include <string>

#include "handheld/device/battery.h"
#include "handheld/device/device_identity.h"
#include "handheld/device/input_device.h"
#include "runtime/engine_state.h"
#include "runtime/platform_info.h"

namespace {

// Answers true when it filled answer for key; false hands the key back to the shared answers. key
// is read at key[0] first, so it must not be null.
bool HandheldAnswer(const char* key, StrVal& answer) {
    if (key[0] == 0) {
        answer = StrVal("GP2X");
    } else if (std::strncmp(key, "GLEXT:", 6) == 0) {
        // Only the first six characters are compared, so every key beginning "GLEXT:" answers "0"
        // whatever extension it names.
        answer = StrVal("0");
    } else if (std::strcmp(key, "ID") == 0) {
        answer = HandheldIdentityText();
    } else if (std::strcmp(key, "DEVICE") == 0) {
        answer = HandheldModelText();
    } else if (std::strcmp(key, "BATTERY") == 0) {
        // The battery percentage is stored as a number value, not as text.
        answer = StrVal(static_cast<double>(ReadBatteryPercent()));
    } else {
        return false;
    }
    return true;
}

}  // namespace

void InstallHandheldPlatformInfo() { SetPlatformInfoOverride(HandheldAnswer); }

StrVal HandheldIdentityText() {
    // Zero-filled so the text ends inside the buffer unless ReadDeviceId fills all of it.
    char identity[kDeviceIdBufferSize] = {};
    // Only a result of exactly 1 counts; any other answer falls through to the drive identity.
    if (ReadDeviceId(identity) == 1) return StrVal(identity);
    std::string drive;
    if (ReadDriveIdentity(drive)) return StrVal(drive.c_str());
    return StrVal("FA17ED");
}

StrVal HandheldModelText() {
    // Before the engine has an input device the answer is "F100".
    const bool touch = engine.inputDevice != nullptr && engine.inputDevice->HasTouchScreen();
    return StrVal(touch ? "F200" : "F100");
}
