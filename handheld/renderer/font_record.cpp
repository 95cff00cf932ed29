// Handheld bitmap fonts: cutting a font picture into glyph surfaces, loading
// one from a file, and drawing text glyph by glyph.
#include "handheld/renderer/font_record.h"

#include "handheld/files/no_case_files.h"
#include "media/bmp_reader.h"
#include "media/png_reader.h"
#include "media/rgba_image.h"

bool ReadPictureFile(RgbaImage& image, const char* file, int32_t colorKey) {
    if (file == nullptr) return false;
    // The card's spelling of the name, when it differs from the requested one only in case.
    char found[kNoCaseNameSize] = {};
    const char* name = GetNoCaseName4Input(file, found) ? found : file;
    if (ReadBmpImage(image, name, colorKey) == 0 && ReadPngImage(image, name, colorKey) == 0) return false;
    return image.width != 0 && image.height != 0 && image.pixels != nullptr;
}

FontRecord::~FontRecord() = default;  // the glyph array is destroyed last first

void FontRecord::FreeFontGlyphs() {
    for (int32_t g = 0; g < glyphCount && g < kMaxFontGlyphs; ++g) FreeSoftSurface(glyphs[g]);
    cellWidth = 0;
    cellHeight = 0;
}

uint8_t FontRecord::BuildFontFromImage(const RgbaImage& image) {
    FreeFontGlyphs();
    // The sizes are taken as 16-bit numbers, as the record keeps them.
    const int16_t pictureWidth = static_cast<int16_t>(image.width);
    const int16_t pictureHeight = static_cast<int16_t>(image.height);
    const int32_t cw = pictureWidth / 16;
    int32_t ch = 0;
    if (image.width < image.height) {
        glyphCount = 256;
        ch = pictureHeight / 16;
    } else {
        glyphCount = 128;
        ch = pictureHeight / 8;
    }
    for (int32_t g = 0; g < glyphCount; ++g) {
        SurfaceRegion region;
        region.left = (g % 16) * cw;
        region.right = region.left + cw - 1;
        region.top = (g / 16) * ch;
        region.bottom = region.top + ch - 1;
        // Key 0: transparent picture pixels, and opaque ones that are black
        // in RGB565, are skipped when drawn.
        glyphs[g].UploadImageTexture(image, 0, &region);
    }
    cellWidth = static_cast<int16_t>(cw);
    cellHeight = static_cast<int16_t>(ch);
    return 1;
}

uint8_t FontRecord::LoadFontGlyphs(const char* file, int32_t colorKey) {
    FreeFontGlyphs();
    RgbaImage image;
    uint8_t loaded = 0;
    if (ReadPictureFile(image, file, colorKey)) loaded = BuildFontFromImage(image);
    ReleaseRgbaImage(image);
    return loaded;
}

void FontRecord::PrintFontText(const char* text, int32_t x, int32_t y) const {
    if (text == nullptr || glyphCount <= 0) return;
    for (const char* at = text; *at != 0; ++at) {
        const SoftSurface& glyph = glyphs[static_cast<uint8_t>(*at) % glyphCount];
        glyph.DrawSurfaceClipped(x, y, 0, 0, glyph.width, glyph.height);
        x += cellWidth;
    }
}
