// Translation from SDL2 scancodes to DirectInput keyboard scan codes, the key
// codes the engine uses everywhere.
#pragma once

#include <cstdint>

namespace platform {

// DirectInput scan code for an SDL scancode; 0 when the key has none.
uint8_t DikFromSdlScancode(int sdlScancode);
// The SDL scancode for a DirectInput code (inverse of the table); 0 when none.
int SdlScancodeFromDik(uint8_t dik);

}  // namespace platform
