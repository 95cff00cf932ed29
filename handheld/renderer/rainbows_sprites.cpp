// The software renderer's sprite table: freeing, sizes, binding a sprite as
// the front end's texture, collisions and drawing whole pictures, turned
// pictures and animation cells.
#include <cmath>

#include "handheld/renderer/opengl_rainbows.h"
#include "handheld/renderer/soft_surface.h"
#include "handheld/soft_gl/soft_gl.h"

namespace {

// The sprite last passed to BindSprite, or -1 when no texture is bound. AddPolygonVertex and
// RenderPolygon read it through BoundSprite to decide whether vertices carry texture coordinates.
int32_t boundSprite = -1;

// One animation cell of a sprite: its column, row and pixel rectangle.
// Negative frames and cells wider than the picture have no cell.
struct AnimCell {
    // Cells are numbered left to right, then top to bottom, so column is frame modulo the cells
    // per row and row is frame divided by it.
    int32_t column, row;
};

// For example, imageWidth 100 and frameWidth 32 give 3 columns (the 4 leftover pixels hold no
// cell), so frame 7 is column 1, row 2. It returns false for a non-positive frame size, a negative
// frame, or a frame wider than the picture.
bool FindAnimCell(const SpriteRecord& record, int32_t frame, AnimCell* cell) {
    if (record.frameWidth <= 0 || record.frameHeight <= 0 || frame < 0) return false;
    const int32_t columns = record.imageWidth / record.frameWidth;
    if (columns <= 0) return false;
    cell->column = frame % columns;
    cell->row = frame / columns;
    return true;
}

}  // namespace

int32_t BoundSprite() { return boundSprite; }

// One colour serves as the key for both sprites and fonts. AddPolygonVertex makes vertices of
// exactly this colour fully transparent, and ProbeColorKey returns 0 while it is 0.
void OpenGLRainbows::SetSpriteColorKey(int32_t color) {
    spriteColorKey = color;
    fontColorKey = color;
}

// Texture handles are cleared only while the display is ready, but the sizes are always reset and
// the surface blocks released. The frame size set by SetAnimFrameSize is kept.
void OpenGLRainbows::FreeSprite(int32_t slot) {
    SpriteRecord& record = sprites[slot];
    if (displayReady) {
        record.texture = 0;
        record.twinTexture = 0;
    }
    record.textureWidth = -1;
    record.textureHeight = -1;
    record.imageWidth = 0;
    record.imageHeight = 0;
    FreeSoftSurface(spriteSurfaces[slot]);
}

// Both sizes are stored as 16-bit values. A frame width of 0 makes TestAnimCollision treat the
// whole picture as the cell.
void OpenGLRainbows::SetAnimFrameSize(int32_t sprite, int32_t frameWidth, int32_t frameHeight) {
    sprites[sprite].frameWidth = static_cast<int16_t>(frameWidth);
    sprites[sprite].frameHeight = static_cast<int16_t>(frameHeight);
}

// Reports the surface's size, not the record's image size, so a freed sprite gives 0 by 0.
void OpenGLRainbows::GetSpriteImageSize(int32_t slot, int32_t* w, int32_t* h) const {
    *w = spriteSurfaces[slot].width;
    *h = spriteSurfaces[slot].height;
}

// boundSprite is updated before the texture is changed, so BoundSprite reports -1 after an unbind
// too. A bound surface passes its key and keyed flag so the front end can skip key pixels.
void OpenGLRainbows::BindSprite(int32_t sprite) {
    boundSprite = sprite;
    if (sprite < 0) {
        softgl::BindTextureImage(nullptr, 0, 0);
        return;
    }
    const SoftSurface& surface = spriteSurfaces[sprite];
    softgl::BindTextureImage(surface.pixels, surface.width, surface.height);
    softgl::SetTextureColorKey(surface.key, surface.keyed);
}

uint8_t OpenGLRainbows::TestSpriteCollision(int32_t sprite1, int32_t sprite2, int32_t x1, int32_t y1, int32_t x2,
                                            int32_t y2) {
    return TestSurfaceCollision(spriteSurfaces[sprite1], x1, y1, spriteSurfaces[sprite2], x2, y2);
}

uint8_t OpenGLRainbows::TestAnimCollision(int32_t sprite1, int32_t frame1, int32_t x1, int32_t y1, int32_t sprite2,
                                          int32_t frame2, int32_t x2, int32_t y2) {
    // A sprite without a frame size takes its whole picture as the cell.
    int32_t cell1[4] = {0, 0, sprites[sprite1].imageWidth, sprites[sprite1].imageHeight};
    int32_t cell2[4] = {0, 0, sprites[sprite2].imageWidth, sprites[sprite2].imageHeight};
    const SpriteRecord* records[2] = {&sprites[sprite1], &sprites[sprite2]};
    const int32_t frames[2] = {frame1, frame2};
    int32_t* cells[2] = {cell1, cell2};
    // A sprite with frame width 0 keeps its whole picture as the cell. If any other sprite names
    // an invalid frame, there is no collision and 0 is returned.
    for (int i = 0; i < 2; ++i) {
        const SpriteRecord& record = *records[i];
        if (record.frameWidth == 0) continue;
        AnimCell cell{0, 0};
        if (!FindAnimCell(record, frames[i], &cell)) return 0;
        // For example, a 16 x 24 frame at column 2, row 1 gives a cell at (32, 24), 16 wide and 24
        // high.
        cells[i][0] = cell.column * record.frameWidth;
        cells[i][1] = cell.row * record.frameHeight;
        cells[i][2] = record.frameWidth;
        cells[i][3] = record.frameHeight;
    }
    return TestSurfaceCellCollision(spriteSurfaces[sprite1], x1, y1, cell1[0], cell1[1], cell1[2], cell1[3],
                                    spriteSurfaces[sprite2], x2, y2, cell2[0], cell2[1], cell2[2], cell2[3]);
}

// The source end (width, height) is exclusive, so every pixel is copied unscaled.
void OpenGLRainbows::RenderSprite(int32_t sprite, float x, float y) {
    const SoftSurface& surface = spriteSurfaces[sprite];
    surface.DrawSurfaceClipped(static_cast<int32_t>(x), static_cast<int32_t>(y), 0, 0, surface.width,
                               surface.height);
}

void OpenGLRainbows::RenderSpriteStretched(int32_t sprite, float x, float y, float w, float h) {
    // x + w is summed in float before truncation and taken as the exclusive right edge. A negative
    // w gives reversed corners, which do not mirror.
    spriteSurfaces[sprite].DrawSurfaceStretched(static_cast<int32_t>(x), static_cast<int32_t>(y),
                                                static_cast<int32_t>(x + w), static_cast<int32_t>(y + h));
}

void OpenGLRainbows::RenderSpriteRotoZoom(int32_t sprite, float x, float y, float angle, float zoom) {
    const SoftSurface& surface = spriteSurfaces[sprite];
    SoftSurface turned;
    // The turned copy is a square of side turned.width, larger than the picture, and it is freed
    // when turned goes out of scope.
    surface.RotateSurface(angle, turned);
    const int32_t side = turned.width;
    // The square is centred over the unturned picture. For example, a side of 29 on a 20 x 10
    // picture is drawn at x - 4, y - 9 (integer halving).
    if (zoom == 1.0f) {
        turned.DrawSurfaceClipped(static_cast<int32_t>(x) - (side - surface.width) / 2,
                                  static_cast<int32_t>(y) - (side - surface.height) / 2, 0, 0, side, side);
    } else {
        // A negative zoom does not mirror.
        const float zoomedWidth = std::fabs(static_cast<float>(side) * zoom);
        // The turned copy is square, so both zoomed sides are equal.
        const float zoomedHeight = std::fabs(static_cast<float>(side) * zoom);
        // The scaled square stays centred on the picture. For example, side 29, zoom 2 and width
        // 20 give 58 and x1 = x - 19.
        const int32_t x1 = static_cast<int32_t>(x + (zoomedWidth - static_cast<float>(surface.width)) * -0.5f);
        const int32_t y1 = static_cast<int32_t>(y + (zoomedHeight - static_cast<float>(surface.height)) * -0.5f);
        turned.DrawSurfaceStretched(x1, y1, x1 + static_cast<int32_t>(zoomedWidth),
                                    y1 + static_cast<int32_t>(zoomedHeight));
    }
}

void OpenGLRainbows::RenderAnimFrame(int32_t sprite, int32_t frame, float x, float y) {
    const SpriteRecord& record = sprites[sprite];
    AnimCell cell{0, 0};
    // An invalid frame draws nothing. Otherwise the cell rectangle is copied unscaled, with right
    // and bottom exclusive.
    if (!FindAnimCell(record, frame, &cell)) return;
    const int32_t left = cell.column * record.frameWidth;
    const int32_t top = cell.row * record.frameHeight;
    spriteSurfaces[sprite].DrawSurfaceClipped(static_cast<int32_t>(x), static_cast<int32_t>(y), left, top,
                                              left + record.frameWidth, top + record.frameHeight);
}

namespace {

// The texture coordinates of a cell: left and right u, bottom and top v.
struct CellCoords {
    // v counts upward from the picture's bottom row, as in AddPolygonVertex, so vT belongs to the
    // cell's top screen row.
    float uL, uR, vB, vT;
};

// For example, frameWidth 32 and textureWidth 128 give du 0.25, so column 1 spans u 0.25 to 0.5.
// With imageHeight 64, frameHeight 32 and textureHeight 64, row 0 gives vB 0.5 and vT 1.0.
CellCoords CellTextureCoords(const SpriteRecord& record, const AnimCell& cell) {
    const float du = static_cast<float>(record.frameWidth) / static_cast<float>(record.textureWidth);
    CellCoords c{};
    c.uL = du * static_cast<float>(cell.column);
    c.uR = c.uL + du;
    c.vB = static_cast<float>(record.imageHeight - (cell.row + 1) * record.frameHeight) /
           static_cast<float>(record.textureHeight);
    c.vT = c.vB + static_cast<float>(record.frameHeight) / static_cast<float>(record.textureHeight);
    return c;
}

// One textured quad as a fan of four {x, y, u, v} vertices.
void SubmitCellQuad(const float quad[16]) { softgl::SubmitPrimitive(softgl::kTriangleFan, 4, quad, 0, 0, 1, 0, 0); }

}  // namespace

void OpenGLRainbows::RenderAnimFrameStretched(int32_t sprite, int32_t frame, float x, float y, float w, float h) {
    const SpriteRecord& record = sprites[sprite];
    AnimCell cell{0, 0};
    if (!FindAnimCell(record, frame, &cell)) return;
    const CellCoords c = CellTextureCoords(record, cell);
    // The sprite stays bound after the call, so later polygons are textured with it.
    BindSprite(sprite);
    const float x0 = std::ceil(x), y0 = std::ceil(y);
    // The origin is rounded up and the far corners are pushed 0.1 beyond the rounded size. For
    // example, x 10.2 and w 15.5 give x0 11 and x1 27.1.
    const float x1 = x0 + std::ceil(w) + 0.1f, y1 = y0 + std::ceil(h) + 0.1f;
    // The vertices run top-left, bottom-left, bottom-right, top-right, forming one fan with the
    // cell's top v on the top screen row.
    const float quad[16] = {x0, y0, c.uL, c.vT, x0, y1, c.uL, c.vB, x1, y1, c.uR, c.vB, x1, y0, c.uR, c.vT};
    SubmitCellQuad(quad);
}

void OpenGLRainbows::RenderAnimFrameRotoZoom(int32_t sprite, int32_t frame, float x, float y, float angle,
                                             float zoom) {
    const SpriteRecord& record = sprites[sprite];
    AnimCell cell{0, 0};
    if (!FindAnimCell(record, frame, &cell)) return;
    const CellCoords c = CellTextureCoords(record, cell);
    BindSprite(sprite);
    // The centre uses integer halving of the frame size, so a 33-wide frame is centred 16 pixels
    // in.
    const float cx = x + static_cast<float>(record.frameWidth / 2);
    const float cy = y + static_cast<float>(record.frameHeight / 2);
    // The half extents scale with zoom. A negative zoom moves each corner through the centre to
    // the opposite side.
    const float hw = static_cast<float>(record.frameWidth) * zoom * 0.5f;
    const float hh = static_cast<float>(record.frameHeight) * zoom * 0.5f;
    // 0.017453292 is pi / 180, turning degrees into radians.
    const float cs = std::cos(angle * 0.017453292f);
    const float sn = std::sin(angle * 0.017453292f);
    const float offsets[4][2] = {{-hw, -hh}, {-hw, hh}, {hw, hh}, {hw, -hh}};
    const float uv[4][2] = {{c.uL, c.vT}, {c.uL, c.vB}, {c.uR, c.vB}, {c.uR, c.vT}};
    float quad[16] = {};
    for (int i = 0; i < 4; ++i) {
        const float dx = offsets[i][0], dy = offsets[i][1];
        // Since screen y grows downward, a positive angle turns counter-clockwise. For example, at
        // 90 degrees the corner (hw, 0) lands at (cx, cy - hw). Each corner is rounded up.
        quad[i * 4 + 0] = std::ceil(cx + dx * cs + dy * sn);
        quad[i * 4 + 1] = std::ceil(cy + dy * cs - dx * sn);
        quad[i * 4 + 2] = uv[i][0];
        quad[i * 4 + 3] = uv[i][1];
    }
    SubmitCellQuad(quad);
}
