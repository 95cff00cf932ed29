// The input script: button and touch events by frame, read from text and
// applied as the simulation's frames go by. A program that waits for a
// button without presenting still sees the script go on: every two display
// refreshes of device time between button reads count as one more frame.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/device/sim_input.h"
#include "platform/device/sim_internal.h"

namespace device::sim {
namespace {

// One input line of the script, due at frame; a release with no buttons is stored as kUntouch, the
// touch release.
struct ScriptEvent {
    uint32_t frame = 0;
    enum Kind { kPress, kRelease, kTouch, kUntouch } kind = kPress;
    uint32_t buttons = 0;
    int x = 0, y = 0;
};

// A program reading buttons without presenting moves the script one frame per this much device
// time: two display refreshes.
constexpr int64_t kWaitFrameMicroseconds = 2 * kRefreshMicroseconds;

// next indexes the first event not yet applied in the frame-sorted list; buttons is the word built
// from the press and release events so far; lastStep is when the script's frame last moved, by a
// presentation or a wait.
struct ScriptState {
    std::vector<ScriptEvent> events;
    size_t next = 0;
    uint32_t buttons = 0;
    // The script's frames: presentations plus frames waited out.
    uint32_t presented = 0;
    uint32_t waited = 0;
    int64_t lastStep = 0;
    std::vector<std::function<void(uint32_t)>> frameListeners;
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

// Linear search by exact, case-sensitive name; bit is set only on a match.
bool ButtonBit(const std::string& name, uint32_t& bit) {
    for (const ButtonName& entry : kButtonNames)
        if (name == entry.name) {
            bit = entry.bit;
            return true;
        }
    return false;
}

// A whole word that is a decimal number from low to high.
bool ReadNumber(std::istringstream& in, long long low, long long high, long long& value) {
    std::string word;
    if (!(in >> word)) return false;
    char* end = nullptr;
    errno = 0;
    // Base 10 only; end must reach the word's end, so "12x" or "+" fail, and errno catches values
    // beyond long long before the range check.
    value = std::strtoll(word.c_str(), &end, 10);
    return end != word.c_str() && *end == 0 && errno == 0 && value >= low && value <= high;
}

// True when nothing but whitespace remains on the line.
bool AtEnd(std::istringstream& in) {
    std::string extra;
    return !(in >> extra);
}

// One "at" line after its "at"; false when it is malformed.
bool ParseEvent(std::istringstream& in, ScriptEvent& event, bool& isInput) {
    long long frame = 0;
    std::string verb;
    // Frames run from 0 to UINT32_MAX; a line with no verb is malformed.
    if (!ReadNumber(in, 0, UINT32_MAX, frame) || !(in >> verb)) return false;
    event.frame = static_cast<uint32_t>(frame);
    isInput = true;
    if (verb == "press" || verb == "release") {
        std::string name;
        // Every remaining word must be a button name, so press and release take any number of
        // buttons and no other word.
        while (in >> name) {
            uint32_t bit = 0;
            if (!ButtonBit(name, bit)) return false;
            event.buttons |= bit;
        }
        if (verb == "press") {
            event.kind = ScriptEvent::kPress;
            // A press needs at least one button; a bare release is the touch release.
            return event.buttons != 0;
        }
        event.kind = event.buttons != 0 ? ScriptEvent::kRelease : ScriptEvent::kUntouch;
        return true;
    }
    if (verb == "touch") {
        long long x = 0, y = 0;
        // Exactly two whole integers within int and nothing after them; coordinates are not
        // checked against the screen here.
        if (!ReadNumber(in, INT_MIN, INT_MAX, x) || !ReadNumber(in, INT_MIN, INT_MAX, y) || !AtEnd(in)) return false;
        event.kind = ScriptEvent::kTouch;
        event.x = static_cast<int>(x);
        event.y = static_cast<int>(y);
        return true;
    }
    // The frame dumps' lines (one file name) are read by the dump loader.
    isInput = false;
    std::string file;
    return verb == "dump" && (in >> file) && AtEnd(in);
}

}  // namespace

std::string ScriptLineError(int number, const std::string& line) {
    return "line " + std::to_string(number) + ": " + line;
}

bool LoadInputScript(const std::string& text, std::string* error) {
    std::vector<ScriptEvent> events;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::istringstream in(line);
        std::string first;
        // Blank lines and comments.
        if (!(in >> first) || first[0] == '#') continue;
        ScriptEvent event;
        bool isInput = false;
        // An error stops loading and leaves the previous script and its state untouched.
        if (first != "at" || !ParseEvent(in, event, isInput)) {
            if (error) *error = ScriptLineError(number, line);
            return false;
        }
        if (isInput) events.push_back(event);
    }
    // Stable, so events on one frame keep their written order: "at 5 press A" then "at 5 release
    // A" leaves A released after frame 5.
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    ScriptState& script = Script();
    script.events = std::move(events);
    script.next = 0;
    script.buttons = 0;
    script.presented = 0;
    script.waited = 0;
    // The wait timer starts from the load, and the script's button and touch sources are cleared
    // so nothing from an earlier script stays held.
    script.lastStep = NowMicroseconds();
    SetScriptButtons(0);
    SetScriptTouch(false, 0, 0);
    return true;
}

void RunInputScriptTo(uint32_t frame) {
    ScriptState& script = Script();
    // Applied events are skipped through next, so calling again with the same or an earlier frame
    // does nothing.
    while (script.next < script.events.size() && script.events[script.next].frame <= frame) {
        const ScriptEvent& event = script.events[script.next++];
        switch (event.kind) {
            case ScriptEvent::kPress: script.buttons |= event.buttons; break;
            case ScriptEvent::kRelease: script.buttons &= ~event.buttons; break;
            case ScriptEvent::kTouch: SetScriptTouch(true, event.x, event.y); break;
            case ScriptEvent::kUntouch: SetScriptTouch(false, 0, 0); break;
        }
        // The script's button word is pushed after every event, touch events included.
        SetScriptButtons(script.buttons);
    }
}

// For example 10 presentations and 3 frames waited out give frame 13; presentations never reset
// waited.
uint32_t ScriptFrame() { return Script().presented + Script().waited; }

void AddScriptFrameListener(std::function<void(uint32_t frame)> listener) {
    Script().frameListeners.push_back(std::move(listener));
}

namespace {

// Input events for the new frame are applied before listeners such as the frame dumps are told.
void ScriptFrameMoved() {
    RunInputScriptTo(ScriptFrame());
    for (auto& listener : Script().frameListeners) listener(ScriptFrame());
}

}  // namespace

void ScriptPresented(int frameCount) {
    ScriptState& script = Script();
    // frameCount is the total of presentations, not an increment; restarting lastStep means wait
    // frames are counted only from the last presentation.
    script.presented = static_cast<uint32_t>(frameCount);
    script.lastStep = NowMicroseconds();
    ScriptFrameMoved();
}

void ScriptButtonsRead() {
    ScriptState& script = Script();
    const int64_t now = NowMicroseconds();
    // Reads closer than two refreshes to the last step add nothing; the first read at or past that
    // adds exactly one frame however long the gap was, so a gap of five refreshes still counts
    // one.
    if (now - script.lastStep < kWaitFrameMicroseconds) return;
    script.lastStep = now;
    ++script.waited;
    ScriptFrameMoved();
}

}  // namespace device::sim
