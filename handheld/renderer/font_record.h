// FontRecord: one of the handheld renderer's 32 bitmap fonts, a surface per
// glyph cut from a font picture of 16 glyph columns, and the text drawing
// and picture loading the renderer's font, sprite and layer commands use.
#pragma once

#include <cstdint>

#include "handheld/renderer/soft_surface.h"

struct RgbaImage;

constexpr int32_t kMaxFontGlyphs = 256;

struct FontRecord {
    int16_t cellWidth = 0;   // pen advance and glyph width; 0 when no font is loaded
    int16_t cellHeight = 0;
    SoftSurface glyphs[kMaxFontGlyphs];  // character c uses glyph c mod glyphCount
    int32_t glyphCount = 128;

    FontRecord() = default;
    ~FontRecord();
    FontRecord(const FontRecord&) = delete;
    FontRecord& operator=(const FontRecord&) = delete;

    // Frees the glyphs in use; cell size 0.
    void FreeFontGlyphs();
    // Cuts a font picture into glyph surfaces (key 0): 256 glyphs of
    // width/16 x height/16 when it is taller than wide, else 128 of
    // width/16 x height/8. Answers 1.
    uint8_t BuildFontFromImage(const RgbaImage& image);
    // Reads a BMP, else a PNG font picture with the colour key; 1 or 0 (the
    // font is then left empty).
    uint8_t LoadFontGlyphs(const char* file, int32_t colorKey);
    // Draws the bytes of text up to its zero, one glyph per byte, from
    // clip-relative (x, y), advancing x by the cell width.
    void PrintFontText(const char* text, int32_t x, int32_t y) const;
};

// Reads a BMP, or failing that a PNG, into image with the colour key, the
// file's last name component found without regard to case; true when a
// reader accepted the file and the picture has a size.
bool ReadPictureFile(RgbaImage& image, const char* file, int32_t colorKey);
