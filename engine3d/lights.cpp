// The scene lights, the special light that drives a drawing effect, and fog.
#include <cmath>

#include "engine3d/light_setup.h"
#include "engine3d/rainbows3d.h"

namespace {

constexpr int32_t kMarkerColour = 0x80C8FF;
constexpr int32_t kSpotLineColour = 0x6CAAE1;

}  // namespace

// Negative light numbers address the special light and touch no numbered light; zero and up go
// through BuildLightSetup, and lightMask keeps one bit per light index that is on.
void Rainbows3D::SetLight(int32_t light, uint32_t colour, float x, float y, float z, float dirX, float dirY,
                          float dirZ, float angle, int32_t debug) {
    if (light < 0) {
        // The special light: only its place and its effect are kept.
        shadowLightPos[0] = x;
        shadowLightPos[1] = y;
        shadowLightPos[2] = z;
        // The sign of angle does not matter: a magnitude of at least 0.00001 turns casting on, so
        // 0 or 0.000001 turns it off.
        shadowCasting = std::fabs(angle) >= 0.00001f ? 1 : 0;
        // Only -3 also switches the shadow pass; -1 gives kind 1 and every other negative number
        // kind 2.
        if (light == -3) {
            shadowLightKind = 3;
            SetShadowPass(shadowCasting != 0);
        } else {
            shadowLightKind = light == -1 ? 1 : 2;
        }
        return;
    }
    const LightSetup setup = BuildLightSetup(light, colour, x, y, z, dirX, dirY, dirZ, angle);
    LightBackend* backend = GetLightBackend();
    // Index 3, for example, gives bit 0x08.
    const uint8_t bit = static_cast<uint8_t>(1u << setup.index);
    if (setup.kind == LightKind::Off) {
        lightMask = static_cast<uint8_t>(lightMask & ~bit);
        // The second argument tells the backend whether this was the last light still on.
        if (backend) backend->SwitchLightOff(setup.index, lightMask == 0);
        return;
    }
    lightMask = static_cast<uint8_t>(lightMask | bit);
    if (backend) backend->ApplyLight(setup);
    // Markers are drawn only in debug mode and never for the default directional light; an
    // installed hook replaces the built-in debug drawing.
    if (debug == 0 || setup.kind == LightKind::DefaultDirectional) return;
    const float at[3] = {x, y, z};
    if (lightMarkerHooks.point)
        lightMarkerHooks.point(at, kMarkerColour, 40.0f);
    else
        DrawDebugPoint(at, kMarkerColour, 40.0f);
    if (setup.kind == LightKind::Spot) {
        // The spot marker line runs 500 units from the light along its spot direction.
        const float to[3] = {x + 500.0f * setup.spotDirection[0], y + 500.0f * setup.spotDirection[1],
                             z + 500.0f * setup.spotDirection[2]};
        if (lightMarkerHooks.line)
            lightMarkerHooks.line(at, to, kSpotLineColour, 3.0f);
        else
            DrawDebugLine(at, to, kSpotLineColour, 3.0f);
    }
}

void Rainbows3D::SetCameraLight(int32_t light, uint32_t colour) {
    // The light sits at the camera eye and points along -eye, from the eye towards the origin;
    // debug 0 keeps markers off.
    SetLight(light, colour, cameraEye[0], cameraEye[1], cameraEye[2], -cameraEye[0], -cameraEye[1], -cameraEye[2],
             180.0f, 0);
}

void Rainbows3D::SetFog(uint32_t colour, int32_t exponential, float a, float b) {
    LightBackend* backend = GetLightBackend();
    if (!backend) return;
    // A command colour of -1 converts to 0xFFFFFFFF. With no backend, nothing happens, not even
    // the switch-off.
    if (colour == 0xFFFFFFFFu) {
        backend->DisableFog();
        return;
    }
    backend->ApplyFog(BuildFogSetup(colour, exponential, a, b, nearPlane, farPlane));
}
