// Face drawing: a dark-outlined head with ears, then hair or a hat, brows,
// eyes, glasses, nose, mouth and beard. The inner part of the head (the
// eyes down to the mouth) is opaque, so a face reads the same on any backdrop.
#include "tools/assetgen/faces.h"

namespace {

constexpr Rgb kOutline{30, 22, 20};
constexpr Rgb kWhite{250, 250, 245};
// Indexed by FaceFeatures::skin (0 to 2); kHair by hairColor (0 to 4); kHats by Mix(n, 7) % 4.
constexpr Rgb kSkins[3] = {{250, 214, 178}, {214, 160, 112}, {140, 94, 62}};
constexpr Rgb kHair[5] = {{40, 30, 24}, {120, 70, 30}, {235, 200, 90}, {200, 70, 30}, {150, 150, 155}};
constexpr Rgb kHats[4] = {{200, 40, 40}, {40, 90, 200}, {40, 150, 60}, {240, 200, 40}};
constexpr Rgb kLips{170, 40, 50};
constexpr Rgb kTongue{230, 100, 110};

constexpr double kCx = 32.0;  // the badge shows columns 17..46: centre 32
constexpr double kCy = 18.0;

// A fixed scramble so neighbouring numbers share few free features.
int Mix(int n, int salt) {
    // A multiply and xor-shift scramble; the same n and salt always give the same value, so a face
    // number always draws the same face. Masking to 31 bits keeps the result non-negative for the
    // % picks below.
    uint32_t h = static_cast<uint32_t>(n) * 2654435761u + static_cast<uint32_t>(salt) * 40503u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<int>(h & 0x7fffffff);
}

Rgb Darker(Rgb c, int amount) {
    // Subtracts per channel and stops at 0; an amount of 0 returns the colour unchanged. For
    // example, kWhite less 60 is {190, 190, 185}.
    auto d = [amount](uint8_t v) { return static_cast<uint8_t>(v > amount ? v - amount : 0); };
    return {d(c.r), d(c.g), d(c.b)};
}

void DrawHair(Canvas& f, const FaceFeatures& s, Rgb hair) {
    switch (s.hairStyle) {
        case 0:  // bald with side tufts
            f.Ellipse(kCx - 10, kCy - 2, 2.5, 4, hair);
            f.Ellipse(kCx + 10, kCy - 2, 2.5, 4, hair);
            break;
        case 1:  // short
            // Outline first, then the fill one unit smaller on each radius, which leaves a dark
            // rim about one pixel wide; styles 1 and 2 draw the same fringe.
            f.Ellipse(kCx, kCy - 7, 11.5, 7.5, kOutline);
            f.Ellipse(kCx, kCy - 7, 10.5, 6.5, hair);
            break;
        case 2:  // long: the fringe here, the rest behind the head (DrawLongHairBack)
            f.Ellipse(kCx, kCy - 7, 11.5, 7.5, kOutline);
            f.Ellipse(kCx, kCy - 7, 10.5, 6.5, hair);
            break;
        case 3:  // spiky
            for (int i = 0; i < 5; ++i) {
                // Five spikes 4.5 apart, from kCx - 9 to kCx + 9, with tips at row 1.5 near the
                // top of the canvas; the ellipse after them covers their bases.
                const double x = kCx - 9 + i * 4.5;
                f.Triangle(x - 3, kCy - 8, x + 3, kCy - 8, x, kCy - 16.5, hair);
            }
            f.Ellipse(kCx, kCy - 8, 10, 4, hair);
            break;
        default:  // curly
            // The centres alternate between two rows by i % 2.
            for (int i = 0; i < 6; ++i) f.Ellipse(kCx - 10 + i * 4, kCy - 10 + (i % 2), 3.2, 3.2, hair);
            break;
    }
}

// Drawn before the ears and head, which cover its middle; the rectangles carry the hair down from
// kCy for 11 rows, 18 to 28, on a canvas 36 rows high.
void DrawLongHairBack(Canvas& f, Rgb hair) {
    f.Ellipse(kCx, kCy - 1, 13.5, 13, kOutline);
    f.Ellipse(kCx, kCy - 1, 12.5, 12, hair);
    f.Rect(static_cast<int>(kCx) - 14, static_cast<int>(kCy), 28, 11, kOutline);
    f.Rect(static_cast<int>(kCx) - 13, static_cast<int>(kCy), 26, 10, hair);
}

void DrawHat(Canvas& f, int hat, Rgb colour) {
    const Rgb band = Darker(colour, 70);
    // hat 0 draws nothing; FeaturesOf gives 0 to 3.
    switch (hat) {
        case 1:  // cap with a brim to the side
            f.Ellipse(kCx, kCy - 9, 11, 6.5, kOutline);
            f.Ellipse(kCx, kCy - 9, 10, 5.5, colour);
            f.Rect(static_cast<int>(kCx) - 11, static_cast<int>(kCy) - 8, 22, 2, band);
            f.Rect(static_cast<int>(kCx) + 6, static_cast<int>(kCy) - 7, 9, 2, band);
            break;
        case 2:  // bobble hat
            f.Rect(static_cast<int>(kCx) - 10, static_cast<int>(kCy) - 14, 20, 7, colour);
            f.Rect(static_cast<int>(kCx) - 11, static_cast<int>(kCy) - 8, 22, 3, band);
            f.Ellipse(kCx, kCy - 15.5, 3, 2.5, kWhite);
            break;
        case 3:  // top hat
            // The crown runs from row 0 to row kCy - 9, with its fill one pixel in from the
            // outline; the brim is drawn over its foot.
            f.Rect(static_cast<int>(kCx) - 7, 0, 14, static_cast<int>(kCy) - 8, kOutline);
            f.Rect(static_cast<int>(kCx) - 6, 1, 12, static_cast<int>(kCy) - 9, colour);
            f.Rect(static_cast<int>(kCx) - 12, static_cast<int>(kCy) - 9, 24, 2, kOutline);
            break;
        default:
            break;
    }
}

void DrawEyes(Canvas& f, int eyes) {
    for (int side = -1; side <= 1; side += 2) {
        const double x = kCx + side * 4.5;
        const double y = kCy - 2;
        // Eye centres are at kCx ± 4.5 and kCy - 2; styles 0 to 3 come from FeaturesOf.
        switch (eyes) {
            case 0:  // dots
                f.Ellipse(x, y, 1.5, 1.5, kOutline);
                break;
            case 1:  // big round eyes
                f.Ellipse(x, y, 3, 3, kOutline);
                f.Ellipse(x, y, 2.2, 2.2, kWhite);
                f.Ellipse(x, y + 0.5, 1.1, 1.1, kOutline);
                break;
            case 2:  // sleepy
                f.Line(x - 2.5, y, x + 2.5, y, 1.2, kOutline);
                f.Line(x - 2.5, y - 1, x + 2.5, y - 1, 1.0, Darker(kWhite, 60));
                break;
            default:  // looking aside
                f.Ellipse(x, y, 2.6, 2.2, kOutline);
                f.Ellipse(x, y, 1.8, 1.5, kWhite);
                // The pupil sits one unit right in both eyes, so the two look the same way.
                f.Ellipse(x + 1, y, 1.0, 1.0, kOutline);
                break;
        }
    }
}

void DrawBrows(Canvas& f, int brows, Rgb hair) {
    const Rgb c = Darker(hair, 20);
    for (int side = -1; side <= 1; side += 2) {
        const double x = kCx + side * 4.5;
        const double y = kCy - 6;
        if (brows == 1) f.Line(x - 2.5, y, x + 2.5, y, 1.2, c);
        // side flips the slope, so the two brows mirror each other; on each, the end nearer the
        // middle lies 2.4 rows above the outer end. brows 0 draws none.
        if (brows == 2) f.Line(x - 2.5, y - side * 1.2, x + 2.5, y + side * 1.2, 1.2, c);  // cross
        if (brows == 3) f.Arc(x, y + 1, 2.8, 1.6, -1, 1.0, c);
    }
}

void DrawGlasses(Canvas& f, int glasses) {
    if (glasses == 0) return;
    const Rgb frame = glasses == 1 ? kOutline : Rgb{160, 40, 160};
    for (int side = -1; side <= 1; side += 2) {
        const double x = kCx + side * 4.5;
        if (glasses == 1) {
            // The upper and lower arcs together form a full circle of radius 3.4 around the eye;
            // style 2 draws a 7 by 5 frame of four lines instead.
            f.Arc(x, kCy - 2, 3.4, 3.4, -1, 0.9, frame);
            f.Arc(x, kCy - 2, 3.4, 3.4, 1, 0.9, frame);
        } else {
            f.Line(x - 3.5, kCy - 4.5, x + 3.5, kCy - 4.5, 0.9, frame);
            f.Line(x - 3.5, kCy + 0.5, x + 3.5, kCy + 0.5, 0.9, frame);
            f.Line(x - 3.5, kCy - 4.5, x - 3.5, kCy + 0.5, 0.9, frame);
            f.Line(x + 3.5, kCy - 4.5, x + 3.5, kCy + 0.5, 0.9, frame);
        }
    }
    // The bridge between the lenses, drawn once after the loop.
    f.Line(kCx - 1.2, kCy - 2.5, kCx + 1.2, kCy - 2.5, 0.9, frame);
}

void DrawNose(Canvas& f, int nose, Rgb skin) {
    if (nose == 0) {
        // Style 0 is a short dark stroke; any other value is a round nose with a small highlight
        // almost the skin colour.
        f.Line(kCx, kCy, kCx - 1, kCy + 3, 1.0, Darker(skin, 70));
    } else {
        f.Ellipse(kCx, kCy + 2, 2.4, 2.0, Darker(skin, 40));
        f.Ellipse(kCx - 0.6, kCy + 1.4, 0.8, 0.7, Darker(skin, 5));
    }
}

void DrawMouth(Canvas& f, int mouth) {
    const double y = kCy + 6.5;
    switch (mouth) {
        case 0:  // smile
            // The lower half arc is centred 1.5 above y, so its lowest point is at about y + 1;
            // the frown is an upper half arc centred below y.
            f.Arc(kCx, y - 1.5, 4.5, 2.5, 1, 1.2, kOutline);
            break;
        case 1:  // open
            f.Ellipse(kCx, y, 3.2, 2.4, kOutline);
            f.Ellipse(kCx, y + 1, 1.8, 1.1, kTongue);
            break;
        case 2:  // flat
            f.Line(kCx - 3.5, y, kCx + 3.5, y, 1.2, kLips);
            break;
        case 3:  // frown
            f.Arc(kCx, y + 1.5, 4, 2, -1, 1.2, kOutline);
            break;
        default:  // toothy grin
            // A dark 8 by 3 box with white 6 by 2 teeth in its top rows, leaving a dark lip below
            // and at the sides.
            f.Rect(static_cast<int>(kCx) - 4, static_cast<int>(y) - 1, 8, 3, kOutline);
            f.Rect(static_cast<int>(kCx) - 3, static_cast<int>(y) - 1, 6, 2, kWhite);
            break;
    }
}

void DrawBeard(Canvas& f, int beard, Rgb hair) {
    if (beard == 1) {  // moustache
        f.Line(kCx - 4, kCy + 4.5, kCx + 4, kCy + 4.5, 1.6, hair);
    } else if (beard == 2) {  // chin beard
        f.Ellipse(kCx, kCy + 11, 5, 3, hair);
    }
}

}  // namespace

FaceFeatures FeaturesOf(int n) {
    FaceFeatures s;
    // Mouth and eyes spell n modulo 20 (5 x 4).
    s.mouth = n % 5;
    s.eyes = (n / 5) % 4;
    // The rest, 0..3, picks a distinct nose and skin pair, all three skins in use.
    constexpr int kNoseSkin[4][2] = {{0, 0}, {1, 1}, {0, 2}, {1, 0}};
    // The two lookups mean n must be 0 to 79. Each row of kNoseSkin is a distinct pair, so these
    // 80 numbers give 80 distinct sets of mouth, eyes, nose and skin. For example, n 47 gives
    // mouth 2, eyes 1, nose 0 and skin 2.
    s.nose = kNoseSkin[n / 20][0];
    s.skin = kNoseSkin[n / 20][1];
    // The other features come from Mix with their own salts, so they may repeat between faces.
    s.hairStyle = Mix(n, 1) % 5;
    s.hairColor = Mix(n, 2) % 5;
    const int hatRoll = Mix(n, 3) % 8;
    // A roll of 0 to 4 (5 out of 8) means no hat; 5 to 7 give hats 1 to 3. Glasses and beards
    // below use the same scheme with 4 of 6 and 5 of 7 rolls meaning none.
    s.hat = hatRoll < 5 ? 0 : hatRoll - 4;
    s.brows = Mix(n, 4) % 4;
    const int glassRoll = Mix(n, 5) % 6;
    s.glasses = glassRoll < 4 ? 0 : glassRoll - 3;
    const int beardRoll = Mix(n, 6) % 7;
    s.beard = beardRoll < 5 ? 0 : beardRoll - 4;
    return s;
}

Canvas DrawFace(int n) {
    const FaceFeatures s = FeaturesOf(n);
    // Pixels no shape reaches keep kSpriteKey.
    Canvas f(64, 36, kSpriteKey);
    const Rgb skin = kSkins[s.skin];
    const Rgb hair = kHair[s.hairColor];
    // The order matters: each part is drawn over what came before, so the head covers the long
    // hair's middle, and the features are drawn on the skin last.
    if (s.hairStyle == 2) DrawLongHairBack(f, hair);
    // Ears, then the head over them, each with its outline.
    f.Ellipse(kCx - 10.5, kCy + 1, 3, 3.5, kOutline);
    f.Ellipse(kCx + 10.5, kCy + 1, 3, 3.5, kOutline);
    f.Ellipse(kCx - 10.5, kCy + 1, 2, 2.5, skin);
    f.Ellipse(kCx + 10.5, kCy + 1, 2, 2.5, skin);
    f.Ellipse(kCx, kCy, 11, 13, kOutline);
    f.Ellipse(kCx, kCy, 10, 12, skin);
    // With a hat, only long hair keeps its fringe; any other style is left out.
    if (s.hat == 0 || s.hairStyle == 2) DrawHair(f, s, hair);
    // The colour is drawn for every face, but hat 0 paints nothing with it.
    DrawHat(f, s.hat, kHats[Mix(n, 7) % 4]);
    DrawBrows(f, s.brows, hair);
    DrawEyes(f, s.eyes);
    DrawGlasses(f, s.glasses);
    DrawNose(f, s.nose, skin);
    DrawBeard(f, s.beard, hair);
    // The mouth comes after the beard, so a moustache never covers it.
    DrawMouth(f, s.mouth);
    // Cheeks.
    if (Mix(n, 8) % 3 == 0) {
        f.Ellipse(kCx - 6.5, kCy + 4, 1.6, 1.1, Darker({250, 150, 150}, 0));
        f.Ellipse(kCx + 6.5, kCy + 4, 1.6, 1.1, Darker({250, 150, 150}, 0));
    }
    return f;
}
