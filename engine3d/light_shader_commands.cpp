// The light, fog and shader commands.
#include "engine3d/light_shader_commands.h"

#include "engine3d/rainbows3d.h"
#include "runtime/convert.h"
#include "runtime/engine_state.h"

namespace {

// Narrows a double argument from the interpreter to the float the engine takes, dropping precision
// beyond float's.
float F(double value) { return static_cast<float>(value); }

// Every command goes through the one Rainbows3D object held by the engine state; it is
// dereferenced without a check, so it must exist before any command runs.
Rainbows3D& Engine3D() { return *engine.rainbows3D; }

}  // namespace

void SetLight(double light, double colour, double x, double y, double z, double dirX, double dirY, double dirZ,
              double angle) {
    Engine3D().SetLight(DoubleToInt(light), DoubleToColor(colour), F(x), F(y), F(z), F(dirX), F(dirY), F(dirZ),
                        F(angle), engine.debug);
}

void SetCameraLight(double light, double colour) {
    Engine3D().SetCameraLight(DoubleToInt(light), DoubleToColor(colour));
}

void SetFog(double colour, double exponential, double a, double b) {
    Engine3D().SetFog(DoubleToColor(colour), DoubleToInt(exponential), F(a), F(b));
}

// The slot passes through int and then uint32_t, so a negative slot arrives as a large unsigned
// number.
void UseShader(double slot) { Engine3D().UseShader(static_cast<uint32_t>(DoubleToInt(slot))); }

double LoadShader(double slot, const StrVal& vertexFile, const StrVal& fragmentFile) {
    const bool ok = Engine3D().LoadShader(static_cast<uint32_t>(DoubleToInt(slot)), StrValCStr(vertexFile),
                                          StrValCStr(fragmentFile), PrintShaderMessage);
    return FlagToDouble(ok);
}

void SetShaderUniform(const StrVal& name, double value) {
    Engine3D().SetShaderUniformFloat(StrValCStr(name), F(value), PrintShaderMessage);
}

void SetSamplerUniforms() {
    Rainbows3D& e = Engine3D();
    // A negative currentShader means no program is in use, so there is nothing to set.
    if (e.currentShader < 0) return;
    // A null message callback lets a missing uniform pass silently; the samplers read texture
    // units 0 and 1.
    e.SetShaderUniformInt("TextureID1", 0, nullptr);
    e.SetShaderUniformInt("TextureID2", 1, nullptr);
}
