// The 3D object commands over the engine's Rainbows3D object.
#include "engine3d/object_commands.h"

#include "engine3d/rainbows3d.h"
#include "runtime/archive.h"
#include "runtime/convert.h"
#include "runtime/engine_state.h"

void NewObject(double slot) {
    if (engine.rainbows3D) engine.rainbows3D->NewObject(DoubleToInt(slot), 1);
}

void NewObjectStrip() {
    if (engine.rainbows3D) engine.rainbows3D->BeginPrimitive(1);
}

void AddObjectVertex(double x, double y, double z, double u, double v, double colour) {
    if (!engine.rainbows3D) return;
    engine.rainbows3D->AddObjectVertex(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
                                       static_cast<float>(u), static_cast<float>(v), DoubleToColor(colour));
}

void FinishObject() {
    if (engine.rainbows3D) engine.rainbows3D->FinishObject();
}

double LoadObject(StrVal& file, double slot) {
    if (!engine.rainbows3D || StrValLength(file) >= kArchivePathSize) return 0.0;
    char* buffer = StrValBuffer(file, kArchivePathSize);
    const int found = ResolveMediaFile(engine.mediaArchive, buffer, buffer);
    StrValRecount(file);
    if (!found) return 0.0;
    return engine.rainbows3D->LoadObject(StrValCStr(file), DoubleToInt(slot));
}

double SaveObject(StrVal& file, double slot) {
    if (!engine.rainbows3D) return 0.0;
    return engine.rainbows3D->SaveObject(StrValCStr(file), DoubleToInt(slot));
}

void SetSmoothingMode(double mode) {
    if (!engine.rainbows3D) return;
    const int32_t m = DoubleToInt(mode);
    engine.rainbows3D->smoothingMode = m % 3;
}
