// The input script: button and touch events by frame, read from text and
// applied as the simulation's frames go by.
#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "platform/device/sim_input.h"

namespace device::sim {
namespace {

struct ScriptEvent {
    uint32_t frame = 0;
    enum Kind { kPress, kRelease, kTouch, kUntouch } kind = kPress;
    uint32_t buttons = 0;
    int x = 0, y = 0;
};

struct ScriptState {
    std::vector<ScriptEvent> events;
    size_t next = 0;
    uint32_t buttons = 0;
};

ScriptState& Script() {
    static ScriptState state;
    return state;
}

struct ButtonName {
    const char* name;
    uint32_t bit;
};

constexpr ButtonName kButtonNames[] = {
    {"UP", kSimUp}, {"UPLEFT", kSimUpLeft}, {"LEFT", kSimLeft}, {"DOWNLEFT", kSimDownLeft},
    {"DOWN", kSimDown}, {"DOWNRIGHT", kSimDownRight}, {"RIGHT", kSimRight}, {"UPRIGHT", kSimUpRight},
    {"START", kSimStart}, {"SELECT", kSimSelect}, {"L", kSimL}, {"R", kSimR},
    {"A", kSimA}, {"B", kSimB}, {"X", kSimX}, {"Y", kSimY},
    {"VOLUP", kSimVolumeUp}, {"VOLDOWN", kSimVolumeDown}, {"STICK", kSimStickPush},
};

bool ButtonBit(const std::string& name, uint32_t& bit) {
    for (const ButtonName& entry : kButtonNames)
        if (name == entry.name) {
            bit = entry.bit;
            return true;
        }
    return false;
}

bool ReadNumber(std::istringstream& in, long& value) {
    std::string word;
    if (!(in >> word)) return false;
    char* end = nullptr;
    value = std::strtol(word.c_str(), &end, 10);
    return end != word.c_str() && *end == 0;
}

// One "at" line after its "at"; false when it is malformed.
bool ParseEvent(std::istringstream& in, ScriptEvent& event, bool& isInput) {
    long frame = 0;
    std::string verb;
    if (!ReadNumber(in, frame) || frame < 0 || !(in >> verb)) return false;
    event.frame = static_cast<uint32_t>(frame);
    isInput = true;
    if (verb == "press" || verb == "release") {
        std::string name;
        while (in >> name) {
            uint32_t bit = 0;
            if (!ButtonBit(name, bit)) return false;
            event.buttons |= bit;
        }
        if (verb == "press") {
            event.kind = ScriptEvent::kPress;
            return event.buttons != 0;
        }
        event.kind = event.buttons != 0 ? ScriptEvent::kRelease : ScriptEvent::kUntouch;
        return true;
    }
    if (verb == "touch") {
        long x = 0, y = 0;
        if (!ReadNumber(in, x) || !ReadNumber(in, y)) return false;
        event.kind = ScriptEvent::kTouch;
        event.x = static_cast<int>(x);
        event.y = static_cast<int>(y);
        return true;
    }
    // Another part of the simulation's event ("dump", ...).
    isInput = false;
    return true;
}

}  // namespace

bool LoadInputScript(const std::string& text, std::string* error) {
    std::vector<ScriptEvent> events;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string first;
        if (!(in >> first) || first != "at") continue;
        ScriptEvent event;
        bool isInput = false;
        if (!ParseEvent(in, event, isInput)) {
            if (error) *error = line;
            return false;
        }
        if (isInput) events.push_back(event);
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    ScriptState& script = Script();
    script.events = std::move(events);
    script.next = 0;
    script.buttons = 0;
    SetScriptButtons(0);
    SetScriptTouch(false, 0, 0);
    return true;
}

void RunInputScriptTo(uint32_t frame) {
    ScriptState& script = Script();
    while (script.next < script.events.size() && script.events[script.next].frame <= frame) {
        const ScriptEvent& event = script.events[script.next++];
        switch (event.kind) {
            case ScriptEvent::kPress: script.buttons |= event.buttons; break;
            case ScriptEvent::kRelease: script.buttons &= ~event.buttons; break;
            case ScriptEvent::kTouch: SetScriptTouch(true, event.x, event.y); break;
            case ScriptEvent::kUntouch: SetScriptTouch(false, 0, 0); break;
        }
        SetScriptButtons(script.buttons);
    }
}

}  // namespace device::sim
