// Canvas shapes and the two file writers of the asset generator.
#include "tools/assetgen/canvas.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

// Tests every canvas pixel, not just the bounding box: the pixel centre's offset is scaled by the
// radii, and the centre is inside when the scaled distance is at most 1. For example, with cx 32
// and rx 3, column 34 has its centre at 34.5, giving dx 0.83, so it is inside only when dy is
// below about 0.55.
void Canvas::Ellipse(double cx, double cy, double rx, double ry, Rgb c) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double dx = (x + 0.5 - cx) / rx;
            const double dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1.0) Set(x, y, c);
        }
}

// Covers columns x to x + w - 1 and rows y to y + h - 1; Set drops parts off the canvas, and a w
// or h of zero or less draws nothing.
void Canvas::Rect(int x, int y, int w, int h, Rgb c) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) Set(i, j, c);
}

void Canvas::Line(double x0, double y0, double x1, double y1, double w, Rgb c) {
    const double lx = x1 - x0, ly = y1 - y0;
    // The floor keeps a zero-length segment from dividing by zero: t is then 0 and the segment
    // draws a disc of diameter w around its start.
    const double length2 = std::max(lx * lx + ly * ly, 1e-9);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double px = x + 0.5 - x0, py = y + 0.5 - y0;
            // Projects the pixel centre onto the segment and clamps it to the ends, so the
            // distance is to the nearest point of the segment and the ends come out round.
            const double t = std::clamp((px * lx + py * ly) / length2, 0.0, 1.0);
            const double dx = px - t * lx, dy = py - t * ly;
            // Squared distance against (w / 2) squared; a width of 1.2 accepts centres within 0.6,
            // that is a squared distance of 0.36.
            if (dx * dx + dy * dy <= w * w * 0.25) Set(x, y, c);
        }
}

void Canvas::Triangle(double x0, double y0, double x1, double y1, double x2, double y2, Rgb c) {
    auto edge = [](double ax, double ay, double bx, double by, double px, double py) {
        return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double e0 = edge(x0, y0, x1, y1, px, py);
            const double e1 = edge(x1, y1, x2, y2, px, py);
            const double e2 = edge(x2, y2, x0, y0, px, py);
            // Either sign is accepted, so the corners may come in either winding; a centre exactly
            // on an edge counts as inside.
            if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0)) Set(x, y, c);
        }
}

void Canvas::Arc(double cx, double cy, double rx, double ry, int sign, double w, Rgb c) {
    const int steps = 48;
    for (int i = 0; i < steps; ++i) {
        // The half turn from angle 0 to pi is cut into 48 chords, each drawn as a thick Line; x
        // runs from cx - rx to cx + rx, and sign sets whether y goes below or above cy.
        const double a0 = M_PI * i / steps, a1 = M_PI * (i + 1) / steps;
        Line(cx - rx * std::cos(a0), cy + sign * ry * std::sin(a0), cx - rx * std::cos(a1),
             cy + sign * ry * std::sin(a1), w, c);
    }
}

bool WritePngRgb(const std::string& path, const Canvas& canvas) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, which frees both structures and closes
    // the file on every failure path.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, canvas.width, canvas.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One row buffer, reused for every row, holding 3 bytes per pixel in R, G, B order, as the
    // IHDR declares.
    std::vector<uint8_t> row(static_cast<size_t>(canvas.width) * 3);
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            const Rgb p = canvas.Get(x, y);
            row[x * 3] = p.r;
            row[x * 3 + 1] = p.g;
            row[x * 3 + 2] = p.b;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The result of fclose is returned, so a failure in the final write-out also counts as
    // failure.
    return std::fclose(file) == 0;
}

namespace {
// Little-endian byte order, as RIFF requires.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
}  // namespace

bool WriteWavMono16(const std::string& path, int rate, const std::vector<int16_t>& samples) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts everything after this field: 4 for "WAVE", 8 + 16 for the fmt chunk and
    // 8 for the data header, which makes 36, plus the samples.
    Put32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, 1);  // mono
    Put32(out, static_cast<uint32_t>(rate));
    // Byte rate, then block alignment, then bits per sample: 2 bytes per mono 16-bit frame.
    Put32(out, static_cast<uint32_t>(rate) * 2);
    Put16(out, 2);
    Put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, dataBytes);
    // The cast to uint16_t keeps the two's complement bit pattern of negative samples.
    for (int16_t s : samples) Put16(out, static_cast<uint16_t>(s));
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    // fclose runs even after a short write, and both must succeed.
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    return std::fclose(file) == 0 && written;
}
