// A small RGB canvas with hard-edged shapes (no blending, so the sprite key
// colour stays exact at every edge), and the PNG and WAV writers the asset
// generator needs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    Canvas(int w, int h, Rgb fill) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
    Rgb Get(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    void Set(int x, int y, Rgb c) {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[static_cast<size_t>(y) * width + x] = c;
    }
    // Pixels whose centres lie inside the shape.
    void Ellipse(double cx, double cy, double rx, double ry, Rgb c);
    void Rect(int x, int y, int w, int h, Rgb c);
    // Thick segment: every pixel centre within half the width of it.
    void Line(double x0, double y0, double x1, double y1, double width, Rgb c);
    // Triangle by its corners.
    void Triangle(double x0, double y0, double x1, double y1, double x2, double y2, Rgb c);
    // Upper (sign -1) or lower (sign 1) half of an ellipse outline.
    void Arc(double cx, double cy, double rx, double ry, int sign, double width, Rgb c);
};

// 8-bit RGB PNG; false on any failure.
bool WritePngRgb(const std::string& path, const Canvas& canvas);
// RIFF PCM: mono 16-bit, fmt chunk of exactly 16 bytes, "data" right after it.
bool WriteWavMono16(const std::string& path, int rate, const std::vector<int16_t>& samples);
