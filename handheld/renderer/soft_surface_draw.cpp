// Drawing software pictures into the back frame buffer: clipped copies
// (through the blitter when nothing blends, pixel by pixel otherwise),
// stretched copies, the background copy, and grabbing the back buffer.
#include <cstddef>
#include <algorithm>
#include <cstring>

#include "handheld/renderer/soft_surface.h"
#include "handheld/renderer/soft_surface_blocks.h"
#include "handheld/display/upper_memory.h"
#include "handheld/display/handheld_video.h"

namespace {

// Address of screen pixel (x, y), with rows screenWidth pixels apart; nothing is bounds-checked,
// so callers clip first.
uint16_t* BackBufferAt(int32_t x, int32_t y) {
    return handheldVideo.backBuffer + static_cast<ptrdiff_t>(y) * handheldVideo.screenWidth + x;
}

}  // namespace

// Draws source columns [sx0, sx1) and rows [sy0, sy1) with source (sx0, sy0) at (dx, dy), in
// coordinates relative to the clip origin (clipX, clipY).
void SoftSurface::DrawSurfaceClipped(int32_t dx, int32_t dy, int32_t sx0, int32_t sy0, int32_t sx1,
                                     int32_t sy1) const {
    // Nothing draws before the display has a back buffer.
    if (pixels == nullptr || handheldVideo.backBuffer == nullptr) return;
    const HandheldVideo& video = handheldVideo;
    // The ends are cut to the picture first, so no read goes past its last row or column.
    sy1 = std::min(sy1, height);
    sx1 = std::min(sx1, width);
    const int32_t ox = dx - sx0;  // screen position of source column 0
    const int32_t oy = dy - sy0;
    // A negative dx skips the source columns left of the clip edge: dx = -3 with sx0 = 2 gives ox
    // = -5, so sx0 becomes 5, the column that lands on clip x 0.
    if (dx < 0) sx0 = -ox;
    // The right and bottom ends are cut so the last column lands at most on clipWidth - 1.
    if (ox + sx1 > video.clipWidth) sx1 = video.clipWidth - ox;
    if (dy < 0) sy0 = -oy;
    if (oy + sy1 > video.clipHeight) sy1 = video.clipHeight - oy;
    // A source rectangle that starts before the picture (a negative animation
    // cell) is cut at its edge rather than read from memory before it.
    sx0 = std::max(sx0, 0);
    sy0 = std::max(sy0, 0);
    const int32_t n = sx1 - sx0;
    const int32_t rows = sy1 - sy0;
    // Nothing is drawn when clipping leaves no column or no row.
    if (n <= 0 || rows <= 0) return;
    // These are screen coordinates of the first drawn pixel.
    const int32_t X = video.clipX + ox + sx0;
    const int32_t Y = video.clipY + oy + sy0;
    // Without blending, the blitter copies the rows, given the pixels' address from
    // GetUpperPhysAddress and a row pitch of width * 2 bytes.
    if (video.blendAlpha == 0) {
        const uint32_t source = GetUpperPhysAddress(pixels);
        if (keyed == 0)
            BlitterCopy(source, sx0, sy0, width * 2, X, Y, n, rows);
        else
            BlitterCopyKeyed(source, sx0, sy0, width * 2, X, Y, n, rows, key);
        return;
    }
    // With blending, each pixel is passed to the display's pixel routine.
    const PixelRoutine put = video.pixelRoutine;
    for (int32_t r = 0; r < rows; ++r) {
        const uint16_t* in = pixels + static_cast<ptrdiff_t>(sy0 + r) * width + sx0;
        uint16_t* out = BackBufferAt(X, Y + r);
        // Rows without transparent pixels never compare against the key.
        const bool compare = keyed != 0 && rowFlags[sy0 + r] != 0;
        for (int32_t c = 0; c < n; ++c) {
            if (compare && in[c] == key) continue;
            put(out + c, in[c]);
        }
    }
}

// Stretches the whole picture onto the rectangle between two corners in clip coordinates; the
// corners are swapped so x1 <= x2 and y1 <= y2.
void SoftSurface::DrawSurfaceStretched(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
    if (pixels == nullptr || handheldVideo.backBuffer == nullptr) return;
    const HandheldVideo& video = handheldVideo;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const int32_t dw = x2 - x1;
    const int32_t dh = y2 - y1;
    // A zero width is caught by the next test, because ex - lx is then never positive, so neither
    // division below sees zero.
    if (dh == 0) return;
    // [lx, ex) and [ty, ey) are the destination columns and rows, counted from x1 and y1, that
    // fall inside the clip.
    const int32_t lx = x1 < 0 ? -x1 : 0;
    const int32_t ex = x2 > video.clipWidth ? video.clipWidth - x1 : dw;
    const int32_t ty = y1 < 0 ? -y1 : 0;
    const int32_t ey = y2 > video.clipHeight ? video.clipHeight - y1 : dh;
    if (ex - lx <= 0 || ey - ty <= 0) return;
    // The steps are 65536 / d, truncated, so the sampled index i * width * stepX >> 16 stays below
    // width for every i < dw. For example, width 32 and dw 64 give a step of 1024, and i = 10
    // samples column 5.
    const int64_t stepX = 65536 / dw;
    const int64_t stepY = 65536 / dh;
    const bool blending = video.blendAlpha != 0;
    // Blending skips key-coloured pixels whatever keyed says (so an opaque
    // picture, key 0xFFFF, loses its white pixels); storing follows keyed.
    const bool compare = blending || keyed != 0;
    // Without blending, pixels are stored directly.
    const PixelRoutine put = blending ? video.pixelRoutine : StorePixel;
    for (int32_t j = ty; j < ey; ++j) {
        const int32_t sourceRow = static_cast<int32_t>((int64_t{j} * height * stepY) >> 16);
        const uint16_t* in = pixels + static_cast<ptrdiff_t>(sourceRow) * width;
        uint16_t* out = BackBufferAt(video.clipX + x1, video.clipY + y1 + j);
        for (int32_t i = lx; i < ex; ++i) {
            const uint16_t p = in[(int64_t{i} * width * stepX) >> 16];
            if (compare && p == key) continue;
            put(out + i, p);
        }
    }
}

// Copies the picture's top-left part to screen (0, 0), cut to the screen size, ignoring the clip,
// the key and blending.
void SoftSurface::BlitSurfaceAtOrigin() const {
    if (pixels == nullptr) return;
    const int32_t w = std::min(width, handheldVideo.screenWidth);
    const int32_t h = std::min(height, handheldVideo.screenHeight);
    if (w <= 0 || h <= 0) return;
    BlitterCopy(GetUpperPhysAddress(pixels), 0, 0, width * 2, 0, 0, w, h);
}

// Reads a back-buffer pixel at clip coordinates; it returns 0 without a back buffer or outside the
// screen.
uint16_t PeekBackBufferPixel(int32_t x, int32_t y) {
    const HandheldVideo& video = handheldVideo;
    const int32_t X = video.clipX + x;
    const int32_t Y = video.clipY + y;
    if (video.backBuffer == nullptr || X < 0 || Y < 0 || X >= video.screenWidth || Y >= video.screenHeight) return 0;
    return *BackBufferAt(X, Y);
}

// The old pixels are freed first, so the surface stays empty if there is no back buffer or the
// allocation fails; the copy uses the width and height set by the allocation, and all row flags
// are cleared.
void SoftSurface::GrabWholeScreen() {
    FreeSoftSurface(*this);
    const HandheldVideo& video = handheldVideo;
    if (video.backBuffer == nullptr) return;
    if (!AllocateSurfaceBlocks(*this, video.screenWidth, video.screenHeight, true)) return;
    std::memcpy(pixels, video.backBuffer, static_cast<size_t>(width) * height * 2);
    std::memset(rowFlags, 0, static_cast<size_t>(height));
}

void SoftSurface::GrabScreenRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color) {
    FreeSoftSurface(*this);
    const HandheldVideo& video = handheldVideo;
    const int32_t W = video.clipWidth;
    const int32_t H = video.clipHeight;
    const int64_t w = x1 > x2 ? int64_t{x1} - x2 : int64_t{x2} - x1;
    const int64_t h = y1 > y2 ? int64_t{y1} - y2 : int64_t{y2} - y1;
    // The rectangle lies wholly outside the clip, or there is no back buffer.
    if (x1 + w < 0 || x1 >= W || y1 + h < 0 || y1 >= H || video.backBuffer == nullptr) {
        // The size is kept even though no pixel was grabbed.
        width = static_cast<int32_t>(w);
        height = static_cast<int32_t>(h);
        return;
    }
    // These are the grab's columns and rows that lie inside the clip, counted from (x1, y1).
    const int32_t firstColumn = std::max(0, -x1);
    const int32_t endColumn = static_cast<int32_t>(std::min<int64_t>(w, W - x1));
    const int32_t firstRow = std::max(0, -y1);
    const int32_t endRow = static_cast<int32_t>(std::min<int64_t>(h, H - y1));
    const bool partial = firstColumn > 0 || endColumn < w || firstRow > 0 || endRow < h;
    key = ColorToRgb565(color);
    if (!AllocateSurfaceBlocks(*this, w, h, true)) return;
    // Parts outside the clip are filled with the key, and every row is flagged, so those parts
    // draw transparent.
    if (partial) {
        std::fill(pixels, pixels + static_cast<size_t>(width) * height, key);
        std::memset(rowFlags, 1, static_cast<size_t>(height));
        keyed = 1;
    } else {
        std::memset(rowFlags, 0, static_cast<size_t>(height));
        keyed = 0;
    }
    // Any copied pixel equal to the key flags its row and marks the surface keyed.
    for (int32_t r = firstRow; r < endRow; ++r) {
        const uint16_t* in = BackBufferAt(video.clipX + x1, video.clipY + y1 + r);
        uint16_t* out = pixels + static_cast<ptrdiff_t>(r) * width;
        for (int32_t c = firstColumn; c < endColumn; ++c) {
            out[c] = in[c];
            if (in[c] == key) {
                rowFlags[r] = 1;
                keyed = 1;
            }
        }
    }
    // With no key pixel found, the key becomes kOpaqueSurfaceKey.
    if (keyed == 0) key = kOpaqueSurfaceKey;
}
