// Bitmap fonts: loading from pictures and the built-in font, 2D text, and
// the billboards and text the 3D engine places in its scene. Everything is
// drawn through the quad batch, which each call refills from its start.
#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "media/default_font.h"
#include "media/desktop/opengl_rainbows.h"
#include "media/desktop/texture_upload.h"

namespace {

// Glyph layout of a font picture: 16 columns and 16 or 8 rows.
struct FontGrid {
    // Rows of glyph cells: 16 when the picture is taller than wide, else 8; cellHeight is the
    // picture height over rows, advance one sixteenth of its width, and du and dv one cell's size
    // in texture coordinates.
    int32_t rows;
    int32_t cellHeight;
    int32_t advance;
    float du, dv;
};

// The picture sits in the lower-left part of its texture, so the cell sizes are scaled by image
// over texture size. For a 128 by 64 picture in a 128 by 64 texture: 8 rows, cellHeight 8, advance
// 8, du 0.0625, dv 0.125.
FontGrid GridOf(const SpriteRecord& r) {
    FontGrid grid{};
    grid.rows = r.imageWidth < r.imageHeight ? 16 : 8;
    grid.cellHeight = r.imageHeight / grid.rows;
    grid.advance = r.imageWidth / 16;
    grid.du = static_cast<float>(r.imageWidth) / r.textureWidth * 0.0625f;
    grid.dv = static_cast<float>(r.imageHeight) / r.textureHeight / grid.rows;
    return grid;
}

struct GlyphCoords {
    float u0, u1, vb, vt;
};

// The byte is read unsigned and wrapped by the cell count, so with 8 rows the bytes 128 to 255
// reuse glyphs 0 to 127. Rows count from the top while v counts up from the bottom, hence the
// flip: byte 65 with 8 rows is column 1, row 4, so vb = 3 * dv.
GlyphCoords GlyphOf(const FontGrid& grid, char byte) {
    const int32_t glyph = static_cast<uint8_t>(byte) % (grid.rows * 16);
    GlyphCoords g{};
    g.u0 = grid.du * (glyph % 16);
    g.u1 = g.u0 + grid.du;
    g.vb = grid.dv * (grid.rows - 1 - glyph / 16);
    g.vt = g.vb + grid.dv;
    return g;
}

struct Vec3 {
    float x, y, z;
};
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }

QuadVertex At(Vec3 p, float u, float v) { return {p.x, p.y, p.z, u, v}; }

// The camera's right and up directions in world space, from the model-view matrix.
void CameraAxes(Vec3* right, Vec3* up) {
    GLfloat m[16] = {};
    // The matrix is column-major, so m[0], m[4], m[8] and m[1], m[5], m[9] are the first two rows
    // of its 3x3 part; for a pure rotation those rows are the camera's axes in world space.
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    *right = {m[0], m[4], m[8]};
    *up = {m[1], m[5], m[9]};
}

}  // namespace

// Font n lives in sprite slot kFontSlotBase + n and is keyed with fontColorKey, without a normal
// map.
uint8_t OpenGLRainbows::LoadFontFile(int32_t font, const char* file) {
    if (!IsFont(font)) return 0;
    return LoadSpriteFile(kFontSlotBase + font, file, fontColorKey, 0);
}

void OpenGLRainbows::LoadDefaultFont(int32_t font) {
    if (!IsFont(font)) return;
    RgbaImage picture;
    BuildDefaultFontImage(picture);
    SpriteRecord& record = sprites[kFontSlotBase + font];
    UploadImageTexture(picture, 0, 0, 0, 0, &record.texture, nullptr, 0, 1);
    // These recorded sizes are what GridOf reads, giving 8 rows of 8 by 8 cells.
    record.textureWidth = record.imageWidth = 128;
    record.textureHeight = record.imageHeight = 64;
    // The slot is not freed first, but a mask of the old picture no longer fits.
    delete[] alphaMasks[kFontSlotBase + font];
    alphaMasks[kFontSlotBase + font] = nullptr;
}

// Always returns 0. One quad of advance by cellHeight per byte, placed left to right from the
// rounded-up position.
int32_t OpenGLRainbows::RenderText(int32_t font, const char* text, float x, float y, float z) {
    if (!IsFont(font) || text == nullptr || text[0] == 0) return 0;
    const int32_t slot = kFontSlotBase + font;
    BindSprite(slot, -1, 0, nullptr);
    const FontGrid grid = GridOf(sprites[slot]);
    float X = std::ceil(x);
    const float Y = std::ceil(y);
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    // Four vertices per byte; this replaces whatever the batch held.
    quadBatch.SetCount(length * 4);
    QuadVertex* v = quadBatch.Data();
    for (int32_t i = 0; i < length; ++i, v += 4) {
        const GlyphCoords g = GlyphOf(grid, text[i]);
        v[0] = {X, Y + grid.cellHeight, z, g.u0, g.vb};
        v[1] = {X + grid.advance, Y + grid.cellHeight, z, g.u1, g.vb};
        v[2] = {X + grid.advance, Y, z, g.u1, g.vt};
        v[3] = {X, Y, z, g.u0, g.vt};
        X += grid.advance;
    }
    DrawQuadBatch(GL_QUADS);
    return 0;
}

// Texture coordinates are fed only while a sprite is bound. Both client arrays are switched off
// afterwards, so later drawing does not read from the batch. The vertex count over 4 feeds the
// flush pacing of CountQuadsDrawn.
int32_t OpenGLRainbows::DrawQuadBatch(uint32_t mode) {
    if (quadBatch.Count() == 0) return 0;
    const QuadVertex* data = quadBatch.Data();
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(QuadVertex), &data->x);
    if (boundSprite >= 0) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, sizeof(QuadVertex), &data->u);
    }
    glDrawArrays(mode, 0, quadBatch.Count());
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    CountQuadsDrawn(quadBatch.Count() / 4);
    return 0;
}

// The quad stands on the point, centred horizontally on it, half the picture's size times scale. A
// 64 by 64 sprite at scale 1 is 32 by 32, because hw is imageWidth / 4.
void OpenGLRainbows::RenderBillboard(int32_t s, float x, float y, float z, float scale) {
    if (!IsSpriteSlot(s)) return;
    const SpriteRecord& r = sprites[s];
    Vec3 right{}, up{};
    CameraAxes(&right, &up);
    const float hw = (r.imageWidth / 4) * scale;
    const float h = (r.imageHeight / 2) * scale;
    const Vec3 p{x, y, z};
    const float us = (r.imageWidth - 0.5f) / r.textureWidth;
    const float vs = (r.imageHeight - 0.5f) / r.textureHeight;
    BindSprite(s, -1, 0, nullptr);
    quadBatch.SetCount(4);
    QuadVertex* v = quadBatch.Data();
    v[0] = At(p - right * hw, 0, 0);
    v[1] = At(p + right * hw, us, 0);
    v[2] = At(p + right * hw + up * h, us, vs);
    v[3] = At(p - right * hw + up * h, 0, vs);
    // Clamping applies only while this quad is drawn; REPEAT is put back afterwards on the same
    // bound texture.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    DrawQuadBatch(GL_QUADS);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

void OpenGLRainbows::RenderText3D(int32_t font, const char* text, float x, float y, float z, float size) {
    if (!IsFont(font) || text == nullptr) return;
    // Culling and lighting are switched back on at the end only if they were on here.
    const GLboolean culling = glIsEnabled(GL_CULL_FACE);
    const GLboolean lighting = glIsEnabled(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    Vec3 right{}, up{};
    CameraAxes(&right, &up);
    const int32_t slot = kFontSlotBase + font;
    const SpriteRecord& r = sprites[slot];
    const int32_t n = static_cast<int32_t>(std::strlen(text));
    const Vec3 p{x, y, z};
    if (size != 0.0f) {
        // Squares of side f standing on the point, centred on it horizontally.
        BindSprite(slot, -1, 0, nullptr);
        const FontGrid grid = GridOf(r);
        // Each glyph is a square of size times the cell advance: size 0.5 with a 128-wide font
        // gives f = 4. The row starts half the text's width left of the point.
        const float f = size * (r.imageWidth / 16);
        const Vec3 start = p - right * (f * n * 0.5f);
        quadBatch.SetCount(n * 4);
        QuadVertex* v = quadBatch.Data();
        for (int32_t i = 0; i < n; ++i, v += 4) {
            const GlyphCoords g = GlyphOf(grid, text[i]);
            const Vec3 b = start + right * (f * i);
            v[0] = At(b, g.u0, g.vb);
            v[1] = At(b + right * f, g.u1, g.vb);
            v[2] = At(b + right * f + up * f, g.u1, g.vt);
            v[3] = At(b + up * f, g.u0, g.vt);
        }
        DrawQuadBatch(GL_QUADS);
    } else {
        // Text at the point's projected screen position, centred above it.
        GLfloat m[16] = {}, proj[16] = {};
        GLint view[4] = {};
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        glGetFloatv(GL_PROJECTION_MATRIX, proj);
        glGetIntegerv(GL_VIEWPORT, view);
        float eye[4] = {};
        float clip[4] = {};
        // Point times model-view, then times projection, both column-major, gives clip
        // coordinates; a zero w cannot be divided and draws nothing.
        for (int32_t row = 0; row < 4; ++row)
            eye[row] = m[row] * p.x + m[4 + row] * p.y + m[8 + row] * p.z + m[12 + row];
        for (int32_t row = 0; row < 4; ++row)
            clip[row] = proj[row] * eye[0] + proj[4 + row] * eye[1] + proj[8 + row] * eye[2] + proj[12 + row] * eye[3];
        if (clip[3] != 0.0f) {
            const float nx = clip[0] / clip[3], ny = clip[1] / clip[3], nz = clip[2] / clip[3];
            const float vw = static_cast<float>(view[2]), vh = static_cast<float>(view[3]);
            glMatrixMode(GL_PROJECTION);
            glPushMatrix();
            glLoadIdentity();
            // Top edge at 0, so y grows downward as in the 2D view.
            glOrtho(0, vw, vh, 0, -1, 1);
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            glLoadIdentity();
            // Normalised device coordinates become viewport pixels, with y flipped. The text is
            // shifted left by half its width and up by imageHeight / 8, one cell for an 8-row
            // font: nx 0 in a 640-wide view with 5 bytes of a 128-wide font gives x 300.
            RenderText(font, text, (nx + 1) * vw * 0.5f - n * (r.imageWidth / 16) * 0.5f,
                       (1 - ny) * vh * 0.5f - r.imageHeight / 8, -nz);
            glMatrixMode(GL_PROJECTION);
            glPopMatrix();
            glMatrixMode(GL_MODELVIEW);
            glPopMatrix();
        }
    }
    if (culling) glEnable(GL_CULL_FACE);
    if (lighting) glEnable(GL_LIGHTING);
}
