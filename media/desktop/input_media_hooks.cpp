// Points the sound and movie hooks at the engine's input object, so music and
// movies see typed keys, clicks, Alt+F4 and the mouse pointer.
#include "media/desktop/input_device.h"
#include "media/desktop/media_hooks.h"
#include "runtime/engine_state.h"

namespace {

bool TypedKey() { return engine.inputDevice && engine.inputDevice->TypedCharPending() != 0; }
bool CloseKeys() {
    if (!engine.inputDevice) return false;
    engine.inputDevice->PollKeyboard();
    return engine.inputDevice->TakeCloseChord();
}
bool MouseButton() { return engine.inputDevice && engine.inputDevice->AnyMouseButtonDown() != 0; }
bool PointerShown() { return engine.inputDevice && engine.inputDevice->pointerVisible != 0; }
void ShowPointer(bool visible) {
    if (engine.inputDevice) engine.inputDevice->ApplyPointerSetting(visible);
}

}  // namespace

void ConnectInputMediaHooks() {
    MediaHooks& hooks = GetMediaHooks();
    hooks.typedCharPending = TypedKey;
    hooks.anyMouseButtonDown = MouseButton;
    hooks.closeKeysDown = CloseKeys;
    hooks.pointerVisible = PointerShown;
    hooks.showMousePointer = ShowPointer;
}
