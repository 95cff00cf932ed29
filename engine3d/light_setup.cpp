// Light kinds, light parameters and fog parameters from the command values.
#include "engine3d/light_setup.h"

#include <cmath>

namespace {

LightBackend* installedLightBackend = nullptr;

}  // namespace

LightMarkerHooks lightMarkerHooks;

LightBackend* GetLightBackend() { return installedLightBackend; }
void SetLightBackend(LightBackend* backend) { installedLightBackend = backend; }

// A vector this close to zero is left as it is rather than divided by a near-zero length; (3,0,4)
// becomes (0.6,0,0.8).
void NormaliseLightVector(float v[3]) {
    const float squared = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (squared <= 1e-7f) return;
    const float length = std::sqrt(squared);
    for (int i = 0; i < 3; ++i) v[i] /= length;
}

// 0x0080FF gives red 1, green 128/255 (about 0.502) and blue 0.
void ColourComponents(uint32_t colour, float out[3]) {
    out[0] = static_cast<float>(colour & 0xFF) / 255.0f;
    out[1] = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
}

// The order of the tests decides ties: angle 0 is off even with a zero position, and all-zero
// vectors make the default light even at 180 or 45.
LightKind ClassifyLight(float x, float y, float z, float dirX, float dirY, float dirZ, float angle) {
    if (angle == 0.0f) return LightKind::Off;
    if (x == 0.0f && y == 0.0f && z == 0.0f && dirX == 0.0f && dirY == 0.0f && dirZ == 0.0f)
        return LightKind::DefaultDirectional;
    if (angle == 180.0f) return LightKind::Directional;
    if (angle > 90.0f) return LightKind::Point;
    return LightKind::Spot;
}

LightSetup BuildLightSetup(int32_t light, uint32_t colour, float x, float y, float z, float dirX, float dirY,
                           float dirZ, float angle) {
    LightSetup setup;
    // Only the low three bits are kept: light 9 becomes 1, and -1 becomes 7.
    setup.index = light & 7;
    setup.kind = ClassifyLight(x, y, z, dirX, dirY, dirZ, angle);
    float rgb[3] = {0, 0, 0};
    ColourComponents(colour, rgb);
    for (int i = 0; i < 3; ++i) setup.diffuse[i] = rgb[i];
    // Point and spot lights also shine specular in their colour.
    const bool coloured = setup.kind == LightKind::Point || setup.kind == LightKind::Spot;
    if (coloured) {
        for (int i = 0; i < 3; ++i) setup.specular[i] = rgb[i];
    }
    // A w of 1 marks a positional light; the directional case writes w = 0 instead.
    const float place[4] = {x, y, z, 1.0f};
    switch (setup.kind) {
    case LightKind::Off:
    case LightKind::DefaultDirectional:
        break;
    case LightKind::Directional: {
        // The light falls along the direction, so it comes from its opposite.
        float from[3] = {-dirX, -dirY, -dirZ};
        NormaliseLightVector(from);
        for (int i = 0; i < 3; ++i) setup.position[i] = from[i];
        setup.position[3] = 0.0f;
        break;
    }
    case LightKind::Point:
        for (int i = 0; i < 4; ++i) setup.position[i] = place[i];
        break;
    case LightKind::Spot: {
        for (int i = 0; i < 4; ++i) setup.position[i] = place[i];
        float towards[3] = {dirX, dirY, dirZ};
        NormaliseLightVector(towards);
        for (int i = 0; i < 3; ++i) setup.spotDirection[i] = towards[i];
        // The cutoff is the angle as given, so a negative angle, which is classed as a spot, is
        // passed on unchanged.
        setup.cutoff = angle;
        break;
    }
    }
    return setup;
}

FogSetup BuildFogSetup(uint32_t colour, int32_t exponential, float a, float b, float nearPlane, float farPlane) {
    FogSetup setup;
    // Any nonzero value chooses exponential fog, which uses only a as the density; b and the
    // planes are ignored.
    setup.exponential = exponential != 0;
    if (setup.exponential) {
        setup.density = a;
    } else if (a == 0.0f && b == 0.0f) {
        setup.start = nearPlane;
        setup.end = farPlane;
    } else {
        setup.start = a;
        setup.end = b;
    }
    ColourComponents(colour, setup.colour);
    // The fog colour's alpha is always 0, whatever the colour's top byte holds.
    setup.colour[3] = 0.0f;
    return setup;
}
