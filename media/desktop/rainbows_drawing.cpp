// Sprite and primitive drawing in the 2D view of Setup2DView: binding sprites
// as textures, whole, stretched and turned sprites, animation cells,
// polygons, points, lines and filled rectangles.
#include <GL/gl.h>

#include <cmath>

#include "media/desktop/gl_entry_points.h"
#include "media/desktop/opengl_rainbows.h"

#ifndef GL_TEXTURE0_ARB
#define GL_TEXTURE0_ARB 0x84C0
#define GL_TEXTURE1_ARB 0x84C1
#define GL_ACTIVE_TEXTURE_ARB 0x84E0
#endif

namespace {

// The polygon list of BeginPolygon / AddPolygonVertex / RenderPolygon.
GrowArray<PolyVertex> polygonList{128, 512};

// Texture unit 1's enable as BindSprite last set it (-1: not known). Sprites
// drawn one after another then change no GL state, so the driver can join
// their quads into one draw instead of flushing once per sprite.
int32_t detailUnitEnabled = -1;

// The cell of frame n: column and row in a grid counted from the top left.
// A frame width beyond the picture leaves no whole cell, and then no frame.
struct AnimCell {
    float ul, ur, vb, vt;
};

bool FindAnimCell(const SpriteRecord& record, int32_t frame, AnimCell* cell) {
    const int32_t fw = record.frameWidth;
    const int32_t fh = record.frameHeight;
    if (fw == 0 || fh == 0) return false;
    const int32_t perRow = record.imageWidth / fw;
    if (perRow <= 0) return false;
    const int32_t column = frame % perRow;
    const int32_t row = frame / perRow;
    const float tw = record.textureWidth;
    const float th = record.textureHeight;
    cell->ul = fw / tw * column;
    cell->ur = cell->ul + fw / tw;
    cell->vb = static_cast<float>(record.imageHeight - int64_t{fh} * (row + int64_t{1})) / th;
    cell->vt = cell->vb + fh / th;
    return true;
}

// Alpha byte of untextured drawing: 0 for the sprite key, else the drawing alpha.
uint8_t PrimitiveAlpha(int32_t color, int32_t key, float drawingAlpha) {
    if (color == key) return 0;
    return static_cast<uint8_t>(static_cast<int32_t>(drawingAlpha * 255.0f) & 0xFF);
}

}  // namespace

void OpenGLRainbows::BindSprite(int32_t a, int32_t b, int32_t useTwin, const uint32_t* table) {
    boundSprite = a;
    secondBoundSprite = b;
    boundTwin = useTwin;
    const auto textureOf = [&](int32_t s) -> GLuint {
        if (table) return table[s];
        if (!IsSpriteSlot(s)) return 0;
        return useTwin == 1 ? sprites[s].twinTexture : sprites[s].texture;
    };
    if (!gl.glActiveTextureARB) {
        if (a < 0) {
            glDisable(GL_TEXTURE_2D);
            glEnable(GL_COLOR_MATERIAL);
        } else {
            glBindTexture(GL_TEXTURE_2D, textureOf(a));
            glEnable(GL_TEXTURE_2D);
        }
        return;
    }
    // With two sprites the second is the base texture (unit 0), the first the detail (unit 1).
    // Unbinding everything always resets unit 1, whatever others did to it.
    const bool detail = a >= 0 && b >= 0;
    if (detail || detailUnitEnabled != 0 || a < 0) {
        gl.glActiveTextureARB(GL_TEXTURE1_ARB);
        if (detail) {
            glBindTexture(GL_TEXTURE_2D, textureOf(a));
            glEnable(GL_TEXTURE_2D);
        } else {
            glDisable(GL_TEXTURE_2D);
        }
        detailUnitEnabled = detail ? 1 : 0;
        gl.glActiveTextureARB(GL_TEXTURE0_ARB);
    } else {
        GLint active = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
        if (active != GL_TEXTURE0_ARB) gl.glActiveTextureARB(GL_TEXTURE0_ARB);
    }
    if (a < 0) {
        glDisable(GL_TEXTURE_2D);
    } else {
        glBindTexture(GL_TEXTURE_2D, textureOf(b < 0 ? a : b));
        glEnable(GL_TEXTURE_2D);
    }
}

void OpenGLRainbows::ApplySmoothingFilter() {
    const GLint filter = smoothing == 1 ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
}

void OpenGLRainbows::RenderQuad(const QuadCorner corners[4]) {
    glBegin(GL_QUADS);
    for (int32_t i = 0; i < 4; ++i) {
        glTexCoord2f(corners[i].u, corners[i].v);
        glVertex2f(corners[i].x, corners[i].y);
    }
    glEnd();
    CountQuadsDrawn(1);
}

void OpenGLRainbows::CountQuadsDrawn(int32_t quads) {
    quadsSinceFlush += quads;
    if (quadsSinceFlush < kQuadsPerFlush) return;
    // Hands what is queued to the driver. A tiling software rasterizer starts
    // on it while the next quads are queued, and its per-frame scene stays
    // small instead of growing with every sprite; nothing waits here.
    glFlush();
    quadsSinceFlush = 0;
}

void OpenGLRainbows::RenderSprite(int32_t s, float x, float y) {
    if (!IsSpriteSlot(s)) return;
    const SpriteRecord& r = sprites[s];
    const float X = std::ceil(x);
    const float Y = std::ceil(y);
    BindSprite(s, -1, 0, nullptr);
    ApplySmoothingFilter();
    const float t = static_cast<float>(r.imageWidth) / r.textureWidth;
    const float u = static_cast<float>(r.imageHeight) / r.textureHeight;
    const QuadCorner quad[4] = {{X + r.imageWidth, Y, t, u},
                                {X, Y, 0, u},
                                {X, Y + r.imageHeight, 0, 0},
                                {X + r.imageWidth, Y + r.imageHeight, t, 0}};
    RenderQuad(quad);
}

void OpenGLRainbows::RenderSpriteStretched(int32_t s, float x, float y, float w, float h) {
    if (!IsSpriteSlot(s)) return;
    const SpriteRecord& r = sprites[s];
    BindSprite(s, -1, 0, nullptr);
    const float X = std::ceil(x), Y = std::ceil(y), W = std::ceil(w), H = std::ceil(h);
    const float t = static_cast<float>(r.imageWidth) / r.textureWidth;
    const float u = static_cast<float>(r.imageHeight) / r.textureHeight;
    const QuadCorner quad[4] = {{X, Y + H, 0, 0}, {X + W, Y + H, t, 0}, {X + W, Y, t, u}, {X, Y, 0, u}};
    // One negative side reverses the winding; keep the mirrored quad facing us.
    const bool mirrored = (W < 0) != (H < 0);
    if (mirrored) glFrontFace(GL_CW);
    RenderQuad(quad);
    if (mirrored) glFrontFace(GL_CCW);
}

void OpenGLRainbows::RenderSpriteRotoZoom(int32_t s, float x, float y, float angle, float zoom) {
    if (!IsSpriteSlot(s)) return;
    const SpriteRecord& r = sprites[s];
    BindSprite(s, -1, 0, nullptr);
    const float hw = zoom * r.imageWidth * 0.5f;
    const float hh = zoom * r.imageHeight * 0.5f;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(x + r.imageWidth / 2, y + r.imageHeight / 2, 0.0f);
    glRotatef(angle, 0.0f, 0.0f, -1.0f);
    ApplySmoothingFilter();
    // Texture coordinates stay half a texel inside the picture.
    const float u0 = 0.5f / r.textureWidth, u1 = (r.imageWidth - 0.5f) / r.textureWidth;
    const float vb = 0.5f / r.textureHeight, vt = (r.imageHeight - 0.5f) / r.textureHeight;
    const QuadCorner quad[4] = {{-hw, hh, u0, vb}, {hw, hh, u1, vb}, {hw, -hh, u1, vt}, {-hw, -hh, u0, vt}};
    RenderQuad(quad);
    glPopMatrix();
}

void OpenGLRainbows::SetAnimFrameSize(int32_t s, int32_t frameWidth, int32_t frameHeight) {
    if (!IsSpriteSlot(s)) return;
    sprites[s].frameWidth = static_cast<int16_t>(frameWidth);
    sprites[s].frameHeight = static_cast<int16_t>(frameHeight);
}

void OpenGLRainbows::RenderAnimFrame(int32_t s, int32_t frame, float x, float y) {
    AnimCell c{};
    if (!IsSpriteSlot(s) || !FindAnimCell(sprites[s], frame, &c)) return;
    const float fw = sprites[s].frameWidth, fh = sprites[s].frameHeight;
    const float X = std::ceil(x), Y = std::ceil(y);
    BindSprite(s, -1, 0, nullptr);
    ApplySmoothingFilter();
    const QuadCorner quad[4] = {
        {X + fw, Y, c.ur, c.vt}, {X, Y, c.ul, c.vt}, {X, Y + fh, c.ul, c.vb}, {X + fw, Y + fh, c.ur, c.vb}};
    RenderQuad(quad);
}

void OpenGLRainbows::RenderAnimFrameRotoZoom(int32_t s, int32_t frame, float x, float y, float angle, float zoom) {
    AnimCell c{};
    if (!IsSpriteSlot(s) || !FindAnimCell(sprites[s], frame, &c)) return;
    const int32_t fw = sprites[s].frameWidth, fh = sprites[s].frameHeight;
    const float sn = std::sin(angle * 0.017453292f);
    const float cs = std::cos(angle * 0.017453292f);
    BindSprite(s, -1, 0, nullptr);
    const float cx = fw / 2 + x, cy = fh / 2 + y;
    const float hw = fw * zoom * 0.5f, hh = fh * zoom * 0.5f;
    const auto corner = [&](float dx, float dy, float u, float v) {
        return QuadCorner{std::ceil(cx + cs * dx + sn * dy), std::ceil(cy - sn * dx + cs * dy), u, v};
    };
    const QuadCorner quad[4] = {corner(-hw, -hh, c.ul, c.vt), corner(-hw, hh, c.ul, c.vb), corner(hw, hh, c.ur, c.vb),
                                corner(hw, -hh, c.ur, c.vt)};
    ApplySmoothingFilter();
    RenderQuad(quad);
}

void OpenGLRainbows::RenderAnimFrameStretched(int32_t s, int32_t frame, float x, float y, float w, float h) {
    AnimCell c{};
    if (!IsSpriteSlot(s) || !FindAnimCell(sprites[s], frame, &c)) return;
    const float X = std::ceil(x), Y = std::ceil(y), W = std::ceil(w), H = std::ceil(h);
    // The right and bottom edges lie a tenth of a pixel beyond the size.
    const QuadCorner quad[4] = {{X, Y, c.ul, c.vt},
                                {X, Y + H + 0.1f, c.ul, c.vb},
                                {X + W + 0.1f, Y + H + 0.1f, c.ur, c.vb},
                                {X + W + 0.1f, Y, c.ur, c.vt}};
    BindSprite(s, -1, 0, nullptr);
    ApplySmoothingFilter();
    RenderQuad(quad);
}

void OpenGLRainbows::BeginPolygon(int32_t s) {
    BindSprite(IsSpriteSlot(s) ? s : -1, -1, 0, nullptr);
    polygonList.Reserve(8);
    polygonList.SetCount(0);
}

void OpenGLRainbows::AddPolygonVertex(int32_t x, int32_t y, float u, float v, int32_t color) {
    PolyVertex vertex{static_cast<float>(x), static_cast<float>(y), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    if (IsSpriteSlot(boundSprite)) {
        // u and v are picture pixels from the top-left corner.
        const SpriteRecord& r = sprites[boundSprite];
        vertex.u = u / r.textureWidth;
        vertex.v = (r.imageHeight - v) / r.textureHeight;
    }
    vertex.red = (color & 0xFF) / 255.0f;
    vertex.green = ((color >> 8) & 0xFF) / 255.0f;
    vertex.blue = ((color >> 16) & 0xFF) / 255.0f;
    vertex.alpha = color == spriteColorKey ? 0.0f : drawingAlpha;
    polygonList.Append(vertex);
}

void OpenGLRainbows::RenderPolygon() {
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_DITHER);
    glShadeModel(GL_SMOOTH);
    const bool textured = IsSpriteSlot(boundSprite);
    if (textured) ApplySmoothingFilter();
    const PolyVertex* data = polygonList.Data();
    if (polygonList.Count() > 0) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(2, GL_FLOAT, sizeof(PolyVertex), &data->x);
        glColorPointer(4, GL_FLOAT, sizeof(PolyVertex), &data->red);
        if (textured) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, sizeof(PolyVertex), &data->u);
        }
        glDrawArrays(GL_TRIANGLE_FAN, 0, polygonList.Count());
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glShadeModel(GL_FLAT);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1.0f, 1.0f, 1.0f, drawingAlpha);
    glDisable(GL_DITHER);
    glDisable(GL_COLOR_MATERIAL);
}

namespace {

// Untextured primitives: alpha test off, the projection shifted by 0.375
// pixels so integer coordinates land on pixel centres.
class PrimitiveScope {
public:
    PrimitiveScope(OpenGLRainbows& renderer, int32_t color) : renderer_(renderer) {
        glDisable(GL_ALPHA_TEST);
        glColor4ub(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF,
                   PrimitiveAlpha(color, renderer.spriteColorKey, renderer.drawingAlpha));
        renderer.BindSprite(-1, -1, 0, nullptr);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glTranslatef(0.375f, 0.375f, 0.0f);
    }
    ~PrimitiveScope() {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glColor4f(1.0f, 1.0f, 1.0f, renderer_.drawingAlpha);
        glEnable(GL_ALPHA_TEST);
    }

private:
    OpenGLRainbows& renderer_;
};

}  // namespace

void OpenGLRainbows::RenderPoint(float x, float y, int32_t color) {
    PrimitiveScope scope(*this, color);
    glBegin(GL_POINTS);
    glVertex2f(x, y);
    glEnd();
}

void OpenGLRainbows::RenderLine(float x1, float y1, float x2, float y2, int32_t color) {
    PrimitiveScope scope(*this, color);
    glBegin(GL_LINES);
    glVertex2f(x1, y1);
    glVertex2f(x2, y2);
    glEnd();
    // Lines leave out their last pixel; the point sets it.
    glBegin(GL_POINTS);
    glVertex2f(x2, y2);
    glEnd();
}

void OpenGLRainbows::RenderFilledRect(float x, float y, float w, float h, int32_t color) {
    if (w < 0) {
        x = x + w + 1;
        w = -w;
    }
    if (h < 0) {
        y = y + h + 1;
        h = -h;
    }
    PrimitiveScope scope(*this, color);
    glBegin(GL_QUADS);
    glVertex2f(x, y + h);
    glVertex2f(x + w, y + h);
    glVertex2f(x + w, y);
    glVertex2f(x, y);
    glEnd();
}
