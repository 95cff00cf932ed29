// The GL-free half of the scene lights and fog: what one light command or fog
// command asks of the drawing API, worked out from the command's values. The
// drawing API applies these records through the installed LightBackend.
#pragma once

#include <cstdint>

enum class LightKind : uint8_t { Off, DefaultDirectional, Directional, Point, Spot };

// The parameters of one of the eight lights. Positions and directions are in
// the coordinates of the model-view matrix in force when they are applied.
struct LightSetup {
    int32_t index = 0;  // 0..7
    LightKind kind = LightKind::Off;
    float position[4] = {0, 0, 1, 0};
    float spotDirection[3] = {0, 0, -1};  // only for spot lights
    float diffuse[4] = {0, 0, 0, 1};
    float specular[4] = {0, 0, 0, 1};
    float cutoff = 180.0f;
};

struct FogSetup {
    bool exponential = false;
    float density = 1.0f;  // exponential fog
    float start = 0.0f;    // linear fog
    float end = 1.0f;
    float colour[4] = {0, 0, 0, 0};
};

// Angle 0 is off; zero position and direction the default directional light;
// 180 directional; above 90 a point light; anything else (negatives too) a spot.
LightKind ClassifyLight(float x, float y, float z, float dirX, float dirY, float dirZ, float angle);
LightSetup BuildLightSetup(int32_t light, uint32_t colour, float x, float y, float z, float dirX, float dirY,
                           float dirZ, float angle);
// Linear fog from 0 to 0 stands for fog over the whole depth range given.
FogSetup BuildFogSetup(uint32_t colour, int32_t exponential, float a, float b, float nearPlane, float farPlane);

// Divides the vector by its length when its squared length exceeds 1e-7.
void NormaliseLightVector(float v[3]);
// Red in the low byte: the 0..1 components of a 0xBBGGRR colour.
void ColourComponents(uint32_t colour, float out[3]);

class LightBackend {
public:
    virtual ~LightBackend() = default;
    // Switches one light off, and lighting as a whole when lightingOff.
    virtual void SwitchLightOff(int32_t index, bool lightingOff) = 0;
    // Switches lighting and the light on and gives it its parameters.
    virtual void ApplyLight(const LightSetup& setup) = 0;
    virtual void DisableFog() = 0;
    virtual void ApplyFog(const FogSetup& setup) = 0;
};

// The installed backend; without one (the handheld program) lights and fog
// have no effect.
LightBackend* GetLightBackend();
void SetLightBackend(LightBackend* backend);

// Where the light markers of the debug mode go instead of the engine's own
// debug drawing (null: the engine draws them).
struct LightMarkerHooks {
    void (*point)(const float at[3], int32_t colour, float size) = nullptr;
    void (*line)(const float from[3], const float to[3], int32_t colour, float width) = nullptr;
};
extern LightMarkerHooks lightMarkerHooks;
