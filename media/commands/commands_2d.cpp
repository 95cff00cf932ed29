// The BASIC-facing 2D commands. Each converts its arguments (numbers
// truncated, coordinates narrowed to floats, colours through 64 bits keeping
// the low 32) and calls the renderer; a few do more: the alpha mode, the
// background crossfade and load, font and sprite loading, offscreen screens.
#include "media/commands/commands_2d.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "renderer.h"
#include "runtime/archive.h"
#include "runtime/convert.h"
#include "runtime/engine_state.h"
#include "runtime/error_log.h"
#include "runtime/lifecycle.h"

namespace {

// Converts BASIC arguments and forwards each 2D command to engine.renderer. When there is no
// renderer a command does nothing or returns 0. ToSprite checks sprite numbers against
// kSpriteSlots. ResolveInPlace looks up file names in the media archive and rewrites the caller's
// string before the renderer opens them. Shared state is engine.currentFont, the viewport hook and
// the renderer's picture layers: 0 holds the background, while 1 and 2 are used only during a
// crossfade. Valid fonts are 0..kFonts-1, and SetFont clamps into that range.
constexpr int32_t kFonts = 32;
// The colour key used for bump sprites in place of the renderer's current sprite key.
constexpr int32_t kBumpKey = 0x8000FF;
constexpr double kCrossfadeMs = 1500.0;

// An optional callback that SetViewport runs before anything else. It stays null until
// SetViewportHook sets it.
ViewportHook viewportHook = nullptr;

float ToFloat(double value) { return static_cast<float>(value); }
int32_t ToColor(double value) { return static_cast<int32_t>(DoubleToColor(value)); }

// A sprite number of the table, or false (out of range, NaN): the command then does nothing.
bool ToSprite(double value, int32_t* sprite) {
    *sprite = DoubleToInt(value);
    return *sprite >= 0 && *sprite < kSpriteSlots;
}

// Resolves the caller's file name through the media lookup. On success the
// caller's string holds the path to open; on failure it keeps its text.
bool ResolveInPlace(StrVal& file) {
    // The resolver writes the path to open into this buffer, which is sized by the archive's path
    // limit.
    char path[kArchivePathSize];
    path[0] = 0;
    // Only a result of 1 counts as success. On any other result the caller's string is left
    // unchanged.
    if (ResolveMediaFile(engine.mediaArchive, StrValCStr(file), path) != 1) return false;
    file = path;
    return true;
}

// Shared by LOADSPRITE and LoadBumpSprite. Returns 1.0 when the sprite file loads into the slot
// and 0.0 otherwise.
double LoadSpriteCommand(StrVal& file, double sprite, int32_t key, uint8_t normalMap, bool reportUnresolved) {
    OpenGLRainbows* renderer = engine.renderer;
    int32_t slot = 0;
    if (!renderer || !ToSprite(sprite, &slot)) return 0.0;
    // A load that fails leaves the slot empty.
    renderer->FreeSprite(slot);
    if (!ResolveInPlace(file)) {
        // Prints the caller's original name, because a failed resolve does not rewrite it.
        if (reportUnresolved) std::printf("LOADSPRITE: failed to open file: %s\n", StrValCStr(file));
        return 0.0;
    }
    return renderer->LoadSpriteFile(slot, StrValCStr(file), key, normalMap) ? 1.0 : 0.0;
}

}  // namespace

// Drops background layer 0 and then clears the colour buffer.
void ClearBackground() {
    if (!engine.renderer) return;
    engine.renderer->FreePictureLayer(0);
    engine.renderer->ClearColorBuffer();
}

void SetAlphaMode(double alpha) {
    if (engine.renderer) engine.renderer->ApplyAlphaMode(ToFloat(alpha));
}

// An unresolved file name returns before anything is drawn or freed.
void CrossfadeBackground(StrVal& file) {
    OpenGLRainbows* renderer = engine.renderer;
    if (!renderer || !ResolveInPlace(file)) return;
    const char* path = StrValCStr(file);
    // Layer 2 takes the current screen before it is cleared, and layer 1 takes the new picture.
    renderer->GrabPictureLayer(2);
    renderer->LoadPictureLayer(1, path);
    renderer->FreePictureLayer(0);
    renderer->ClearColorBuffer();
    // Both layers add up over the cleared frame: c x old + (1 - c) x new.
    const double end = GetTimerMs() + kCrossfadeMs;
    // The first frame uses 0.9. After that, c is the fraction of the 1500 ms still remaining: with
    // 750 ms left, c = 0.5 and both layers are drawn at half weight.
    float c = 0.9f;
    do {
        renderer->ApplyAlphaMode(c);
        renderer->RenderPictureLayer(2);
        renderer->ApplyAlphaMode(1.0f - c);
        renderer->RenderPictureLayer(1);
        AdvanceFrame();
        c = static_cast<float>((end - GetTimerMs()) / kCrossfadeMs);
    } while (c > 0.0f && c < 1.0f);
    renderer->FreePictureLayer(1);
    renderer->FreePictureLayer(2);
    // The new picture becomes background layer 0 and is drawn once more after the crossfade layers
    // are freed.
    renderer->LoadPictureLayer(0, path);
    renderer->ApplyAlphaMode(0.0f);
    renderer->RenderPictureLayer(0);
    AdvanceFrame();
}

// The error log records each step. It is written even when there is no renderer.
void Loadbmp(StrVal& file) {
    AppendErrorLog("Loadbmp");
    AppendErrorLog("Shoeboxing");
    OpenGLRainbows* renderer = engine.renderer;
    if (!ResolveInPlace(file)) {
        AppendErrorLog("failed");
        // An unresolved name clears the background instead of keeping the old one.
        if (renderer) ClearBackground();
        return;
    }
    AppendErrorLog("OK?");
    if (!renderer) return;
    if (renderer->LoadPictureLayer(0, StrValCStr(file)))
        renderer->RenderPictureLayer(0);
    else
        ClearBackground();
}

void GrabBackground() {
    if (engine.renderer) engine.renderer->GrabPictureLayer(0);
}

void SetViewport(double x, double y, double width, double height) {
    // The hook runs even when there is no renderer.
    if (viewportHook) viewportHook();
    if (engine.renderer)
        engine.renderer->Setup2DView(DoubleToInt(x), DoubleToInt(y), DoubleToInt(width), DoubleToInt(height));
}

void SetViewportHook(ViewportHook hook) { viewportHook = hook; }

void GetScreenSize(double& width, double& height) {
    width = engine.renderer ? engine.renderer->width : 0;
    height = engine.renderer ? engine.renderer->height : 0;
}

double GetPixel(double x, double y) {
    if (!engine.renderer) return 0.0;
    return static_cast<double>(engine.renderer->ReadScreenPixel(DoubleToInt(x), DoubleToInt(y)));
}

void SaveScreen(const StrVal& file) {
    if (engine.renderer) engine.renderer->SaveScreenImage(StrValCStr(file));
}

void PrintText(StrVal& text, double x, double y) {
    if (engine.renderer) engine.renderer->RenderText(engine.currentFont, StrValCStr(text), ToFloat(x), ToFloat(y), 0.0f);
}

void PrintNumber(double number, double x, double y) {
    StrVal text(number);
    PrintText(text, x, y);
}

// Out-of-range numbers are clamped, so 40 becomes 31 and -3 becomes 0.
void SetFont(double font) { engine.currentFont = std::clamp(DoubleToInt(font), 0, kFonts - 1); }

void LoadFont(StrVal& file, double font) {
    // The font number becomes current even if loading into it fails.
    SetFont(font);
    OpenGLRainbows* renderer = engine.renderer;
    if (!renderer) return;
    if (ResolveInPlace(file) && renderer->LoadFontFile(engine.currentFont, StrValCStr(file))) return;
    // A name that cannot be resolved or a file that cannot be loaded falls back to the default
    // font in the same slot.
    renderer->LoadDefaultFont(engine.currentFont);
}

void GetFontSize(double& width, double& height) {
    int32_t w = 0, h = 0;
    if (engine.renderer) engine.renderer->GetFontCellSize(engine.currentFont, &w, &h);
    width = w;
    height = h;
}

void PrintLoadingScreen() {
    double screenWidth = 0, screenHeight = 0;
    GetScreenSize(screenWidth, screenHeight);
    StrVal fontFile;
    LoadFont(fontFile, 0);
    fontFile = "smalfont.bmp";
    LoadFont(fontFile, 0);
    double cellWidth = 0, cellHeight = 0;
    GetFontSize(cellWidth, cellHeight);
    StrVal loading("Loading...");
    // Centres the text on screen. For a 320-wide screen, 10 characters and 8-pixel cells, x = (320
    // - 80) * 0.5 = 120.
    PrintText(loading, (screenWidth - StrValLength(loading) * cellWidth) * 0.5, (screenHeight - cellHeight) * 0.5);
}

void SetColorKey(double color) {
    if (engine.renderer) engine.renderer->SetSpriteColorKey(ToColor(color));
}

void SetSpriteSmoothing(double on) {
    if (engine.renderer) engine.renderer->SetSmoothing(DoubleToFlag(on) ? 1 : 0);
}

double LOADSPRITE(StrVal& file, double sprite) {
    // The sprite is keyed with the renderer's current colour key.
    const int32_t key = engine.renderer ? engine.renderer->spriteColorKey : 0;
    return LoadSpriteCommand(file, sprite, key, 0, kReportUnresolvedSprite);
}

void LoadAnimSprite(const StrVal& file, double sprite, double frameWidth, double frameHeight) {
    // Works on a copy: the caller's name stays as it was.
    StrVal name(file);
    // The load result is not checked here. The frame size is set below only if the slot now holds
    // a picture of positive width.
    LOADSPRITE(name, sprite);
    int32_t slot = 0;
    if (!engine.renderer || !ToSprite(sprite, &slot)) return;
    int32_t w = 0, h = 0;
    engine.renderer->GetSpriteImageSize(slot, &w, &h);
    if (w > 0) engine.renderer->SetAnimFrameSize(slot, DoubleToInt(frameWidth), DoubleToInt(frameHeight));
}

// Uses the fixed bump key with normal-map loading on, and never prints the unresolved-file
// message.
double LoadBumpSprite(StrVal& file, double sprite) { return LoadSpriteCommand(file, sprite, kBumpKey, 1, false); }

double GetSpriteTexture(double sprite) {
    int32_t slot = 0;
    if (!engine.renderer || !ToSprite(sprite, &slot)) return 0.0;
    // Returns the texture field of the slot converted to a double.
    return engine.renderer->sprites[slot].texture;
}

void GetSpriteSize(double sprite, double& width, double& height) {
    int32_t w = 0, h = 0, slot = 0;
    if (engine.renderer && ToSprite(sprite, &slot)) engine.renderer->GetSpriteImageSize(slot, &w, &h);
    width = w;
    height = h;
}

void SaveSprite(const StrVal& file, double sprite) {
    int32_t slot = 0;
    if (engine.renderer && ToSprite(sprite, &slot)) engine.renderer->SaveSpriteImage(slot, StrValCStr(file));
}

void GrabSprite(double sprite, double x, double y, double width, double height) {
    int32_t slot = 0;
    if (engine.renderer && ToSprite(sprite, &slot))
        engine.renderer->GrabScreenToSprite(slot, DoubleToInt(x), DoubleToInt(y), DoubleToInt(width),
                                            DoubleToInt(height));
}

void DrawSprite(double sprite, double x, double y) {
    int32_t slot = 0;
    if (engine.renderer && ToSprite(sprite, &slot)) engine.renderer->RenderSprite(slot, ToFloat(x), ToFloat(y));
}

void StretchSprite(double sprite, double x, double y, double width, double height) {
    int32_t slot = 0;
    if (engine.renderer && ToSprite(sprite, &slot))
        engine.renderer->RenderSpriteStretched(slot, ToFloat(x), ToFloat(y), ToFloat(width), ToFloat(height));
}

void ZoomSprite(double sprite, double x, double y, double factorX, double factorY) {
    int32_t slot = 0;
    if (!engine.renderer || !ToSprite(sprite, &slot)) return;
    int32_t w = 0, h = 0;
    engine.renderer->GetSpriteImageSize(slot, &w, &h);
    // Grows or shrinks about the picture's centre.
    const float zoomedWidth = static_cast<float>(w) * ToFloat(factorX);
    const float zoomedHeight = static_cast<float>(h) * ToFloat(factorY);
    // Keeps the centre fixed. For w = 32 and factor 2, zoomedWidth is 64 and x moves left by 16,
    // so the centre stays at x + 16.
    engine.renderer->RenderSpriteStretched(slot, ToFloat(x) - (zoomedWidth - w) * 0.5f,
                                           ToFloat(y) - (zoomedHeight - h) * 0.5f, zoomedWidth, zoomedHeight);
}

// Rotation alone is a roto-zoom with zoom 1.
void RotateSprite(double sprite, double x, double y, double angle) { RotoZoomSprite(sprite, x, y, angle, 1.0); }

void RotoZoomSprite(double sprite, double x, double y, double angle, double zoom) {
    int32_t slot = 0;
    if (engine.renderer && ToSprite(sprite, &slot))
        engine.renderer->RenderSpriteRotoZoom(slot, ToFloat(x), ToFloat(y), ToFloat(angle), ToFloat(zoom));
}

void DrawAnimFrame(double sprite, double frame, double x, double y) {
    int32_t slot = 0;
    if (engine.renderer && ToSprite(sprite, &slot))
        engine.renderer->RenderAnimFrame(slot, DoubleToInt(frame), ToFloat(x), ToFloat(y));
}

void RotoZoomAnimFrame(double sprite, double frame, double x, double y, double angle, double zoom) {
    int32_t slot = 0;
    if (engine.renderer && ToSprite(sprite, &slot))
        engine.renderer->RenderAnimFrameRotoZoom(slot, DoubleToInt(frame), ToFloat(x), ToFloat(y), ToFloat(angle),
                                                 ToFloat(zoom));
}

void StretchAnimFrame(double sprite, double frame, double x, double y, double width, double height) {
    int32_t slot = 0;
    if (engine.renderer && ToSprite(sprite, &slot))
        engine.renderer->RenderAnimFrameStretched(slot, DoubleToInt(frame), ToFloat(x), ToFloat(y), ToFloat(width),
                                                  ToFloat(height));
}

double SpriteCollision(double sprite1, double x1, double y1, double sprite2, double x2, double y2) {
    int32_t a = 0, b = 0;
    if (!engine.renderer || !ToSprite(sprite1, &a) || !ToSprite(sprite2, &b)) return 0.0;
    return engine.renderer->TestSpriteCollision(a, b, DoubleToInt(x1), DoubleToInt(y1), DoubleToInt(x2),
                                                DoubleToInt(y2))
               ? 1.0
               : 0.0;
}

double AnimCollision(double sprite1, double frame1, double x1, double y1, double sprite2, double frame2, double x2,
                     double y2) {
    int32_t a = 0, b = 0;
    if (!engine.renderer || !ToSprite(sprite1, &a) || !ToSprite(sprite2, &b)) return 0.0;
    return engine.renderer->TestAnimCollision(a, DoubleToInt(frame1), DoubleToInt(x1), DoubleToInt(y1), b,
                                              DoubleToInt(frame2), DoubleToInt(x2), DoubleToInt(y2))
               ? 1.0
               : 0.0;
}

void DrawLine(double x1, double y1, double x2, double y2, double color) {
    if (engine.renderer)
        engine.renderer->RenderLine(ToFloat(x1), ToFloat(y1), ToFloat(x2), ToFloat(y2), ToColor(color));
}

void DrawPixel(double x, double y, double color) {
    if (engine.renderer) engine.renderer->RenderPoint(ToFloat(x), ToFloat(y), ToColor(color));
}

void DrawRect(double x, double y, double width, double height, double color) {
    if (engine.renderer)
        engine.renderer->RenderFilledRect(ToFloat(x), ToFloat(y), ToFloat(width), ToFloat(height), ToColor(color));
}

void StartPolygon(double sprite) {
    // A negative sprite draws the polygon untextured; beyond the table is nothing.
    const int32_t slot = DoubleToInt(sprite);
    // Any negative number becomes -1, for example -5 gives -1. A number at or above kSpriteSlots
    // starts no polygon at all.
    if (engine.renderer && slot < kSpriteSlots) engine.renderer->BeginPolygon(slot < 0 ? -1 : slot);
}

void PolygonVertex(double x, double y, double u, double v, double color) {
    if (engine.renderer)
        engine.renderer->AddPolygonVertex(DoubleToInt(x), DoubleToInt(y), ToFloat(u), ToFloat(v), ToColor(color));
}

void EndPolygon() {
    if (engine.renderer) engine.renderer->RenderPolygon();
}

void CreateOffscreenScreen(double screen, double sprite, double width, double height) {
    const int32_t target = DoubleToInt(screen);
    int32_t slot = 0;
    // The screen number must lie in 0..kRenderTargets-1 and the sprite must be a valid slot,
    // otherwise nothing is created.
    if (!engine.renderer || target < 0 || target >= kRenderTargets || !ToSprite(sprite, &slot)) return;
    engine.renderer->CreateOffscreenScreen(target, slot, DoubleToInt(width), DoubleToInt(height));
}

void UseScreen(double screen) {
    if (!engine.renderer) return;
    // A negative screen number ends offscreen drawing instead of selecting a screen.
    if (screen < 0) {
        engine.renderer->EndOffscreenDrawing();
        return;
    }
    // Numbers above 31 (and NaN) are ignored by the renderer.
    engine.renderer->BeginOffscreenDrawing(static_cast<uint32_t>(DoubleToInt(screen)));
}
