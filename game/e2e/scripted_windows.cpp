// Scripted input, paced swaps on the virtual clock and the activation filter.
#include "game/e2e/scripted_windows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/desktop/opengl_rainbows.h"
#include "runtime/engine_state.h"

namespace e2e {

namespace {

// The engine's own window procedure, taken from the spec in CreateWindow; while it is null,
// FilteredProc answers every message with 0.
platform::WindowProc engineProc = nullptr;

// The engine never sees activation changes: the X server's focus is no part
// of a scripted run and would pause it at random.
intptr_t FilteredProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == platform::kMsgActivate) return 0;
    return engineProc ? engineProc(window, message, wParam, lParam) : 0;
}

}  // namespace

void ScriptedWindows::Schedule(const InputChange& change) {
    // upper_bound puts a change after any already queued for the same instant, so same-time
    // changes apply in the order they were scheduled, as ClickAt's move before its press.
    auto at = std::upper_bound(pending.begin(), pending.end(), change.atMicros,
                               [](int64_t t, const InputChange& c) { return t < c.atMicros; });
    pending.insert(at, change);
}

void ScriptedWindows::KeyAt(int64_t at, int code, bool down) {
    InputChange change;
    change.atMicros = at;
    change.kind = InputChange::kKey;
    change.code = code;
    change.down = down;
    Schedule(change);
}

void ScriptedWindows::ClickAt(int64_t at, int x, int y, int64_t holdMicros) {
    InputChange move;
    move.atMicros = at;
    move.kind = InputChange::kMove;
    move.x = x;
    move.y = y;
    Schedule(move);
    InputChange press;
    press.atMicros = at;
    press.kind = InputChange::kButton;
    press.code = platform::kMouseLeft;
    press.down = true;
    Schedule(press);
    // The release reuses the press record, holdMicros later; with a hold of 0 both land in one
    // ApplyDue, so a poll never sees the button down.
    press.atMicros = at + holdMicros;
    press.down = false;
    Schedule(press);
}

void ScriptedWindows::ApplyDue() {
    // The clock moves before the due check, so every poll of mouse, cursor or keys costs 1 µs of
    // virtual time.
    clock->Advance(1);
    size_t applied = 0;
    for (; applied < pending.size() && pending[applied].atMicros <= clock->micros; ++applied) {
        const InputChange& c = pending[applied];
        switch (c.kind) {
            case InputChange::kKey:
                // The code is masked to index 0..255; 0x80 is the down bit that TakeCloseChord
                // tests.
                keys[c.code & 0xFF] = c.down ? 0x80 : 0;
                break;
            case InputChange::kButton:
                buttons = c.down ? (buttons | c.code) : (buttons & ~static_cast<uint32_t>(c.code));
                break;
            case InputChange::kMove:
                mouseX = c.x;
                mouseY = c.y;
                break;
        }
    }
    // Only a prefix is erased: the queue is sorted, so the loop stops at the first change not yet
    // due.
    if (applied) pending.erase(pending.begin(), pending.begin() + static_cast<long>(applied));
}

bool ScriptedWindows::ReadMouse(platform::MouseMotion* motion, uint32_t* out) {
    ApplyDue();
    *motion = platform::MouseMotion{};
    *out = buttons;
    return true;
}

bool ScriptedWindows::GetCursorPosition(WindowHandle, int* x, int* y) {
    ApplyDue();
    *x = mouseX;
    *y = mouseY;
    return true;
}

void ScriptedWindows::GetKeyboardState(uint8_t state[256]) {
    ApplyDue();
    std::memcpy(state, keys, sizeof keys);
}

void ScriptedWindows::SwapBuffers(WindowHandle window) {
    if (beforeSwap) beforeSwap();
    inner->SwapBuffers(window);
    ++frames;
    if (afterSwap) afterSwap();
    // The pacing wait ends on its next clock read, just past the deadline.
    if (engine.renderer) {
        const double deadlineMs = engine.renderer->nextFrameTime;
        // The deadline in ms becomes µs, floored, plus 2: 16.6667 ms gives 16668. Counter takes
        // the larger of this target and the current time, so the clock never moves backwards.
        clock->JumpOnNextRead(static_cast<int64_t>(std::floor(deadlineMs * 1000.0)) + 2);
    }
}

WindowHandle ScriptedWindows::CreateWindow(const platform::WindowSpec& layout) {
    platform::WindowSpec filtered = layout;
    // A spec already carrying FilteredProc must not replace engineProc, or FilteredProc would
    // forward to itself.
    if (layout.proc && layout.proc != FilteredProc) engineProc = layout.proc;
    if (layout.proc) filtered.proc = FilteredProc;
    return inner->CreateWindow(filtered);
}

}  // namespace e2e
