// Picture layers: full-screen pictures cut into square tiles of up to 8 x 8,
// filled from a picture file or by grabbing the whole screen, and drawn
// edge to edge from the top-left corner. Layer 0 is the frame's background.
#include <GL/gl.h>

#include <algorithm>
#include <cstring>

#include "media/bmp_reader.h"
#include "media/desktop/gl_entry_points.h"
#include "media/desktop/opengl_rainbows.h"
#include "media/desktop/texture_upload.h"
#include "media/png_reader.h"
#include "media/rgba_image.h"

#ifndef GL_TEXTURE0_ARB
// Texture-unit enums for glActiveTextureARB, defined here when the GL header lacks them.
#define GL_TEXTURE0_ARB 0x84C0
#define GL_TEXTURE1_ARB 0x84C1
#endif

namespace {

// Each layer's tile tables are indexed through TileIndex, so they hold kTilesPerSide squared
// entries, 0 to 63.
constexpr int32_t kTilesPerSide = 8;
// File tiles are capped at 512 even where the GL allows more, so a file layer covers at most 8 x
// 512 = 4096 pixels per side.
constexpr int32_t kLargestFileTile = 512;

// LoadPictureLayer refuses a layer when this is 0 or less; GrabPictureLayer then keeps its
// starting tile of 128.
int32_t MaxTextureSize() {
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

bool IsLayer(int32_t layer) { return layer >= 0 && layer < kPictureLayers; }

// Column-major: tile (2, 1) is entry 2 x 8 + 1 = 17, and a column's tiles are neighbours in the
// tables.
int32_t TileIndex(int32_t column, int32_t row) { return column * kTilesPerSide + row; }

}  // namespace

// Returns 1 once the tiles are uploaded. With tile 512, a 1000 x 600 picture gives rows 0 and 1
// (512 < 600) and columns 0 and 1, so four tiles and columns = rows = 2.
uint8_t OpenGLRainbows::LoadPictureLayer(int32_t layer, const char* file) {
    if (!IsLayer(layer)) return 0;
    RgbaImage picture;
    // BMP is tried first, then PNG; no colour key is applied to layer pictures.
    if (!ReadBmpImage(picture, file, kNoColorKey) && !ReadPngImage(picture, file, kNoColorKey)) return 0;
    // Every refusal up to here comes before FreePictureLayer, so the old layer stays in place.
    if (picture.width == 0 || picture.height == 0) return 0;
    const int32_t tile = std::min(MaxTextureSize(), kLargestFileTile);
    if (tile <= 0) return 0;

    FreePictureLayer(layer);
    PictureLayer& target = layers[layer];
    // The tables hold 8 x 8 tiles; a larger picture is cut off there.
    int32_t row = 0;
    for (; row < kTilesPerSide && row * tile < picture.height; ++row) {
        int32_t column = 0;
        for (; column < kTilesPerSide && column * tile < picture.width; ++column) {
            const int32_t index = TileIndex(column, row);
            // Edge tiles ask for a full tile past the picture's edge; UploadImageTexture clips the
            // copy to the picture and leaves the rest of the texture zero-filled. On failure
            // columns and rows are still 0, so nothing is drawn, and the tiles made so far are
            // deleted by the next FreePictureLayer.
            if (!UploadImageTexture(picture, column * tile, row * tile, tile, tile, &target.textures[index], nullptr, 0,
                                    0))
                return 0;
            // The whole tile is recorded as drawn, including any blank part beyond the picture's
            // edge.
            target.textureWidths[index] = tile;
            target.textureHeights[index] = tile;
            target.tileWidths[index] = tile;
            target.tileHeights[index] = tile;
        }
        // Every row reaches the same column count, since the picture's width does not change
        // between rows.
        target.columns = std::max(target.columns, column);
    }
    target.rows = row;
    return 1;
}

// Alpha test is off while tiles draw, so every tile pixel covers what lies below whatever its
// alpha.
void OpenGLRainbows::RenderPictureLayer(int32_t layer) {
    if (!IsLayer(layer) || layers[layer].columns == 0) return;
    const PictureLayer& picture = layers[layer];
    glDisable(GL_ALPHA_TEST);
    // These reach the texture bound before the call, not the tiles; the
    // tiles keep the filtering they were made with.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // Texturing on unit 1 is switched off so only the tile on unit 0 is applied; without the
    // multitexture entry point this step is skipped.
    if (gl.glActiveTextureARB) {
        gl.glActiveTextureARB(GL_TEXTURE1_ARB);
        glDisable(GL_TEXTURE_2D);
        gl.glActiveTextureARB(GL_TEXTURE0_ARB);
    }
    glEnable(GL_TEXTURE_2D);
    // The tile binds below change the bound texture, so boundSprite is reset; BindSprite(-1, ...)
    // at the end reapplies sprite state.
    boundSprite = 0;
    for (int32_t column = 0; column < picture.columns; ++column) {
        for (int32_t row = 0; row < picture.rows; ++row) {
            const int32_t index = TileIndex(column, row);
            if (!picture.textures[index]) continue;
            glBindTexture(GL_TEXTURE_2D, picture.textures[index]);
            // All tiles share one square size, so tile (c, r) starts at (c x T, r x T).
            const float x = static_cast<float>(column * picture.textureWidths[index]);
            const float y = static_cast<float>(row * picture.textureHeights[index]);
            const float w = static_cast<float>(picture.tileWidths[index]);
            const float h = static_cast<float>(picture.tileHeights[index]);
            // The fraction of the texture that holds picture: a grabbed edge tile 288 wide in a
            // 512 texture gives u = 0.5625.
            const float u = w / static_cast<float>(picture.textureWidths[index]);
            const float v = h / static_cast<float>(picture.textureHeights[index]);
            // Texture row 0 goes to y + h, the tile's lower edge on screen, matching the
            // upside-down row order of uploads and grabs.
            glBegin(GL_QUADS);
            glTexCoord2f(0, 0);
            glVertex2f(x, y + h);
            glTexCoord2f(u, 0);
            glVertex2f(x + w, y + h);
            glTexCoord2f(u, v);
            glVertex2f(x + w, y);
            glTexCoord2f(0, v);
            glVertex2f(x, y);
            glEnd();
        }
    }
    // Restores the state that sprite drawing expects: alpha test on, sprite binding refreshed,
    // smoothing filter reapplied.
    glEnable(GL_ALPHA_TEST);
    BindSprite(-1, -1, 0, nullptr);
    ApplySmoothingFilter();
}

void OpenGLRainbows::FreePictureLayer(int32_t layer) {
    if (!IsLayer(layer)) return;
    PictureLayer& picture = layers[layer];
    // Every named tile goes, also those of a load that stopped half-way.
    if (glReady == 1) {
        for (GLuint& texture : picture.textures)
            if (texture) glDeleteTextures(1, &texture);
    }
    // Zeroes names, sizes, columns and rows, so the layer counts as empty to RenderPictureLayer.
    std::memset(&picture, 0, sizeof picture);
}

void OpenGLRainbows::GrabPictureLayer(int32_t layer) {
    if (!IsLayer(layer) || width <= 0 || height <= 0) return;
    // The window is grabbed, also while a screen draws through its framebuffer.
    WindowFramebufferScope windowFramebuffer(*this);
    const int32_t maxSize = MaxTextureSize();
    // Tile doubles from 128 until it covers the window's larger side or reaches the GL limit: an
    // 800 x 600 window with limit 2048 gives 1024 and one tile; with limit 512 it gives 2 x 2
    // tiles.
    int32_t tile = 128;
    while (tile < std::max(width, height) && tile < maxSize) tile *= 2;

    PictureLayer& picture = layers[layer];
    int32_t columns = 0;
    int32_t row = 0;
    for (; row < kTilesPerSide && row * tile < height; ++row) {
        int32_t column = 0;
        for (; column < kTilesPerSide && column * tile < width; ++column) {
            const int32_t index = TileIndex(column, row);
            GLuint& texture = picture.textures[index];
            // A tile of the same size is reused and only refilled, so repeated grabs of an
            // unchanged window allocate nothing.
            if (texture && picture.textureWidths[index] == tile && picture.textureHeights[index] == tile) {
                glBindTexture(GL_TEXTURE_2D, texture);
            } else {
                if (texture) glDeleteTextures(1, &texture);
                glGenTextures(1, &texture);
                glBindTexture(GL_TEXTURE_2D, texture);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                // Storage only; the copy below fills it.
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tile, tile, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            }
            const int32_t x = column * tile;
            const int32_t y = row * tile;
            // Edge tiles take what is left: width 800, tile 512, column 1 gives x = 512, w = 288.
            const int32_t w = std::min(tile, width - x);
            const int32_t h = std::min(tile, height - y);
            // The rectangle's bottom row lands in texture row 0.
            glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, height - y - h, w, h);
            picture.textureWidths[index] = tile;
            picture.textureHeights[index] = tile;
            picture.tileWidths[index] = w;
            picture.tileHeights[index] = h;
        }
        // Every row has the same column count, since width is fixed for the whole grab.
        columns = column;
    }
    picture.columns = columns;
    picture.rows = row;
}
