// Backdrop and menu pictures, drawn from gradients and simple shapes.
#include "tools/assetgen/scenes.h"

#include <cmath>

#include "tools/assetgen/faces.h"

namespace {

// Interpolates each channel separately and rounds to the nearest value, so t of 0 gives a and t of
// 1 gives b; for example, channels 120 and 200 at t of 0.5 give 120 + 80 × 0.5 = 160.
Rgb Mixed(Rgb a, Rgb b, double t) {
    auto m = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * t)); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

void VerticalGradient(Canvas& c, Rgb top, Rgb bottom) {
    for (int y = 0; y < c.height; ++y) {
        // Dividing by height minus one makes the first row exactly top and the last row exactly
        // bottom; on a 240-row canvas, row 239 gives t of 1.
        const Rgb row = Mixed(top, bottom, static_cast<double>(y) / (c.height - 1));
        for (int x = 0; x < c.width; ++x) c.Set(x, y, row);
    }
}

// Rolling hills: everything below a sine-shaped horizon.
void Hills(Canvas& c, double base, double amplitude, double wavelength, double phase, Rgb colour) {
    for (int x = 0; x < c.width; ++x) {
        // The wavelength and phase are in pixels, and the horizon swings by the amplitude around
        // base; with base 170 and amplitude 10, the fill starts between rows 160 and 180.
        const double top = base + amplitude * std::sin((x + phase) * 2 * M_PI / wavelength);
        for (int y = static_cast<int>(top); y < c.height; ++y) c.Set(x, y, colour);
    }
}

// Three overlapping ellipses, a large centre one flanked by two smaller, lower ones, make one
// puffy cloud.
void Cloud(Canvas& c, double x, double y, Rgb colour) {
    c.Ellipse(x, y, 16, 7, colour);
    c.Ellipse(x - 11, y + 2, 10, 5, colour);
    c.Ellipse(x + 12, y + 2, 11, 5, colour);
}

}  // namespace

Canvas DrawBackdrop(int n) {
    Canvas c(320, 240, {0, 0, 0});
    // Only four scenes exist, so n cycles through them; n of 5 gives the sunset.
    switch (n % 4) {
        case 0:  // spring morning
            VerticalGradient(c, {120, 170, 220}, {200, 225, 240});
            Cloud(c, 60, 30, {235, 240, 248});
            Cloud(c, 250, 50, {235, 240, 248});
            // Each later call paints over the earlier shapes, so the far, higher hills come first
            // and the nearer, lower ones are drawn over them.
            Hills(c, 170, 10, 260, 0, {110, 160, 90});
            Hills(c, 200, 8, 180, 60, {90, 140, 75});
            break;
        case 1:  // sunset
            VerticalGradient(c, {90, 60, 120}, {240, 150, 90});
            c.Ellipse(230, 160, 26, 26, {250, 210, 120});
            Hills(c, 175, 12, 300, 40, {80, 60, 90});
            Hills(c, 205, 6, 150, 0, {60, 45, 70});
            break;
        case 2:  // seaside
            VerticalGradient(c, {150, 200, 230}, {220, 235, 240});
            c.Rect(0, 150, 320, 90, {60, 120, 170});
            // Twelve short wave strokes, 27 pixels apart, whose rows cycle through 170, 190 and
            // 210.
            for (int i = 0; i < 12; ++i) c.Line(10 + i * 27, 170 + (i % 3) * 20, 24 + i * 27, 170 + (i % 3) * 20, 1.5, {120, 170, 210});
            Hills(c, 215, 5, 220, 30, {225, 205, 150});
            Cloud(c, 160, 40, {245, 248, 250});
            break;
        default:  // dusk over a meadow
            VerticalGradient(c, {30, 40, 80}, {90, 90, 140});
            // Multiplying by 73 and 37 and taking the remainder scatters 40 star pixels over the
            // upper 120 rows; i of 5 lands at (45, 65).
            for (int i = 0; i < 40; ++i) c.Set((i * 73) % 320, (i * 37) % 120, {230, 230, 200});
            c.Ellipse(60, 40, 14, 14, {235, 235, 210});
            // An offset disc in a sky-like colour covers most of the moon and leaves a crescent.
            c.Ellipse(66, 36, 12, 12, {48, 56, 98});
            Hills(c, 185, 9, 240, 90, {50, 80, 60});
            break;
    }
    return c;
}

Canvas DrawMenuBackdrop() {
    Canvas c(320, 240, {0, 0, 0});
    VerticalGradient(c, {40, 30, 90}, {110, 50, 120});
    // Soft diagonal stripes.
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            if (((x + y) / 16) % 2 == 0) {
                const Rgb p = c.Get(x, y);
                // Brightens alternate 16-pixel diagonal bands by 6% towards white; a channel of 40
                // becomes 53.
                c.Set(x, y, Mixed(p, {255, 255, 255}, 0.06));
            }
    return c;
}

Canvas DrawMenuIcon() {
    // A magnifying glass: the game is a search.
    Canvas c(32, 32, kSpriteKey);
    const Rgb outline{30, 22, 20};
    c.Line(20, 20, 29, 29, 5, outline);
    // A thinner brown stroke over the dark one leaves a dark border round the handle.
    c.Line(20, 20, 28.5, 28.5, 3, {150, 90, 40});
    c.Ellipse(13, 13, 11, 11, outline);
    c.Ellipse(13, 13, 9.5, 9.5, {200, 200, 210});
    c.Ellipse(13, 13, 8, 8, {170, 215, 240});
    c.Ellipse(10, 10, 2.5, 2, {245, 250, 255});
    return c;
}
