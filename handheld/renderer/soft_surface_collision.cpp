// Pixel-exact collisions of software pictures: a box test, then a search of
// the overlap for a point where both pictures show a pixel.
#include <algorithm>

#include "handheld/renderer/soft_surface.h"

namespace {

// A surface placed on the screen: the screen position of its pixel (0, 0).
struct Placed {
    const SoftSurface& surface;
    int32_t originX;
    int32_t originY;

    // True when the surface shows a non-key pixel at screen point (x, y). A
    // point outside the picture, or a picture without pixels (a grab that
    // missed the clip), shows nothing.
    bool Shows(int32_t x, int32_t y) const {
        const int64_t column = int64_t{x} - originX;
        const int64_t row = int64_t{y} - originY;
        if (surface.pixels == nullptr || column < 0 || row < 0 || column >= surface.width || row >= surface.height)
            return false;
        return surface.pixels[row * surface.width + column] != surface.key;
    }
};

uint8_t TestOverlap(const Placed& a, const Placed& b, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (a.surface.keyed == 0 && b.surface.keyed == 0) return 1;  // the boxes alone decide
    for (int32_t y = top; y < bottom; ++y) {
        for (int32_t x = left; x < right; ++x) {
            // B's key is compared whatever B's keyed flag says.
            if ((a.surface.keyed == 0 || a.Shows(x, y)) && b.Shows(x, y)) return 1;
        }
    }
    return 0;
}

uint8_t TestBoxes(const Placed& a, int32_t ax, int32_t ay, int32_t aw, int32_t ah, const Placed& b, int32_t bx,
                  int32_t by, int32_t bw, int32_t bh) {
    const int32_t right = std::min(ax + aw, bx + bw);
    const int32_t left = std::max(ax, bx);
    if (left > right) return 0;
    const int32_t bottom = std::min(ay + ah, by + bh);
    const int32_t top = std::max(ay, by);
    if (top > bottom) return 0;
    return TestOverlap(a, b, left, top, right, bottom);
}

}  // namespace

uint8_t TestSurfaceCollision(const SoftSurface& a, int32_t ax, int32_t ay, const SoftSurface& b, int32_t bx,
                             int32_t by) {
    return TestBoxes(Placed{a, ax, ay}, ax, ay, a.width, a.height, Placed{b, bx, by}, bx, by, b.width, b.height);
}

uint8_t TestSurfaceCellCollision(const SoftSurface& a, int32_t ax, int32_t ay, int32_t cellAx, int32_t cellAy,
                                 int32_t cellAw, int32_t cellAh, const SoftSurface& b, int32_t bx, int32_t by,
                                 int32_t cellBx, int32_t cellBy, int32_t cellBw, int32_t cellBh) {
    return TestBoxes(Placed{a, ax - cellAx, ay - cellAy}, ax, ay, cellAw, cellAh, Placed{b, bx - cellBx, by - cellBy},
                     bx, by, cellBw, cellBh);
}
