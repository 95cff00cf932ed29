// The cel ramp command: numbers to ramp bytes for the 3D engine.
#include "engine3d/effect_commands.h"

#include "engine3d/cel_shading.h"
#include "engine3d/rainbows3d.h"
#include "runtime/convert.h"
#include "runtime/engine_state.h"
#include "runtime/strarray.h"

void LoadCelRamp(ValArray& values) {
    const int32_t n = values.d1;
    ByteArray bytes;
    ByteArrayDim(bytes, n);
    // Taking the first byte's address checks the array is not empty (error 9).
    uint8_t* ramp = ByteArrayElement(bytes, 0);
    for (int32_t i = 0; i < n; ++i) {
        const int16_t step = static_cast<int16_t>(DoubleToInt(*ValArrayElement(values, i) * 255.0));
        ramp[i] = static_cast<uint8_t>(step & 0xFF);
    }
    if (engine.rainbows3D) SetCelRamp(*engine.rainbows3D, ramp, n);
}
