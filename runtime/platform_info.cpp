// The platform-information command of the desktop program.
#include "runtime/platform_info.h"

#include <cstring>

#include "runtime/strval_ops.h"

namespace {

// Both hooks start null: "GLEXT:" keys then answer "0", and no override is consulted.
GlExtensionQuery glExtensionQuery = nullptr;
PlatformInfoOverride platformInfoOverride = nullptr;

// Mixed into the machine identity so the answer is this program's own.
constexpr uint32_t kIdentityMask = 0x5B07E11Au;
// The identity when the machine reports none.
constexpr uint32_t kDefaultSerial = 0xFA17EDu;

// A number with a "0" in front when it is 9 or less.
void AppendTwoDigits(StrVal& text, int value) {
    // 7 becomes "07", and 12 stays "12".
    if (value <= 9) text += "0";
    text += value;
}

}  // namespace

void SetGlExtensionQuery(GlExtensionQuery query) { glExtensionQuery = query; }
void SetPlatformInfoOverride(PlatformInfoOverride override) { platformInfoOverride = override; }

StrVal PlatformIdText(uint32_t serial) {
    static const char kDigits[] = "0123456789ABCDEF";
    char text[9] = {};
    // Bytes are taken from the lowest up, so serial 0x11223344 gives "44332211".
    for (int i = 0; i < 4; ++i) {
        uint32_t byte = (serial >> (8 * i)) & 0xFF;
        text[2 * i] = kDigits[byte >> 4];
        text[2 * i + 1] = kDigits[byte & 15];
    }
    return StrVal(text);
}

StrVal PlatformTimeText(const host::LocalTime& time) {
    StrVal text(time.year);
    text += "-";
    AppendTwoDigits(text, time.month);
    text += "-";
    AppendTwoDigits(text, time.day);
    text += " ";
    AppendTwoDigits(text, time.hour);
    text += ":";
    AppendTwoDigits(text, time.minute);
    text += ":";
    AppendTwoDigits(text, time.second);
    return text;
}

StrVal GetPlatformInfo(StrVal& key) {
    // The copy is taken before upper-casing, so the "GLEXT:" name below keeps the caller's letter
    // case.
    StrVal asPassed(key);
    for (int i = 0; i < key.length; ++i)
        if (key.buffer[i] >= 'a' && key.buffer[i] <= 'z') key.buffer[i] -= 'a' - 'A';
    const char* k = StrValCStr(key);
    StrVal answer;
    // The override is asked before any built-in key, so it can also answer the empty key.
    if (platformInfoOverride && platformInfoOverride(k, answer)) return answer;

    if (key.length == 0) return StrVal("WIN32");
    if (std::strncmp(k, "GLEXT:", 6) == 0) {
        // The name is looked up as the caller wrote it.
        const char* name = StrValCStr(asPassed) + 6;
        // An empty name after "GLEXT:" answers "0" without calling the hook.
        bool found = glExtensionQuery != nullptr && name[0] != 0 && glExtensionQuery(name);
        return StrVal(found ? "1" : "0");
    }
    if (std::strcmp(k, "ID") == 0) {
        // The serial starts as the default, so that value is what gets masked if MachineSerial
        // leaves it unchanged.
        uint32_t serial = kDefaultSerial;
        host::MachineSerial(&serial);
        return PlatformIdText(serial ^ kIdentityMask);
    }
    if (std::strcmp(k, "DEVICE") == 0) return StrVal("DESKTOP");
    if (std::strcmp(k, "TIME") == 0) {
        host::LocalTime now;
        host::CurrentLocalTime(&now);
        return PlatformTimeText(now);
    }
    if (std::strcmp(k, "BATTERY") == 0) {
        // A negative percent from the host is reported as 255.
        int percent = host::BatteryPercent();
        return StrVal(static_cast<double>(percent < 0 ? 255 : percent));
    }
    return StrVal("NO_DATA");
}
