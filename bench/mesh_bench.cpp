// Time per triangle of large 3D objects: building a sphere by code, saving it
// as a binary object file, loading it back and preparing its shadow adjacency,
// from 1k to 100k triangles; then hostile objects: a sphere scaled far below
// the weld distance, files of many tiny frames (time and peak memory), and
// files near the text reader's size cap, which must be refused quickly.
// Usage: bench_mesh [largest-triangle-count [objects]]; "objects" skips the
// hostile files (for comparing with code that would take hours on them).
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "engine3d/kmoa_file.h"
#include "engine3d/mesh.h"
#include "engine3d/rainbows3d.h"
#include "engine3d/shadow_volume.h"
#include "runtime/tests/allocation_count.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// A sphere of bands strips around the y axis, 2 x segments triangles per
// band, each band's colour its own, smoothed by position like the default.
void BuildSphere(Rainbows3D& r3d, int32_t slot, int32_t bands, int32_t segments, float radius = 1.0f) {
    const double pi = 3.14159265358979323846;
    r3d.NewObject(slot, 1);
    for (int32_t b = 0; b < bands; ++b) {
        if (b > 0) r3d.BeginPrimitive(1);
        const uint32_t colour = static_cast<uint32_t>(b * 2654435761u) & 0xFFFFFFu;
        for (int32_t s = 0; s <= segments; ++s) {
            for (int32_t edge = 0; edge < 2; ++edge) {
                const double theta = pi * (b + 1 - edge) / bands;
                const double phi = 2 * pi * s / segments;
                const float x = radius * static_cast<float>(std::sin(theta) * std::cos(phi));
                const float y = radius * static_cast<float>(std::cos(theta));
                const float z = radius * static_cast<float>(std::sin(theta) * std::sin(phi));
                r3d.AddObjectVertex(x, y, z, static_cast<float>(s) / segments, static_cast<float>(b) / bands, colour);
            }
        }
    }
    r3d.FinishObject();
}

int32_t Triangles(Rainbows3D& r3d, int32_t slot) {
    return r3d.Slot(slot)->subMeshes[0].frames[0].renderVertices.Count() / 3;
}

void WriteText(const std::string& path, const std::string& text) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
}

// Times one load of a hostile file; prints its result and seconds per 10 MB.
void TimeHostile(Rainbows3D& r3d, const char* what, const std::string& path, const std::string& bytes) {
    WriteText(path, bytes);
    const Clock::time_point start = Clock::now();
    const int32_t result = r3d.LoadObject(path.c_str(), 3);
    const double seconds = Seconds(start);
    std::printf("%-44s %6.1f MB  result %d  %7.3f s  %6.3f s per 10 MB\n", what, bytes.size() / 1e6, result, seconds,
                seconds / (bytes.size() / 10e6));
    std::remove(path.c_str());
}

std::string Word(uint32_t v) {
    std::string out;
    for (int s = 0; s < 32; s += 8) out.push_back(static_cast<char>((v >> s) & 0xFF));
    return out;
}

// A binary object file of frames that each hold the given vertices (0 or 1).
std::string BinaryFrames(uint32_t frames, uint32_t vertices) {
    std::string bytes = Word(13021975u) + Word(0x851EB852u) + Word(0x3FF051EBu);
    bytes += Word(frames) + Word(1) + Word(1) + Word(0x00FFFFFFu) + Word(0) + Word(0);
    bytes.reserve(bytes.size() + frames * (28 + 5 * vertices));
    for (uint32_t f = 0; f < frames; ++f) {
        bytes += Word(vertices);
        for (int i = 0; i < 6; ++i) bytes += Word(0x3F800000u);
        for (uint32_t v = 0; v < vertices; ++v) bytes += std::string("\x01\x02\x03\x00\x00", 5);
    }
    return bytes;
}

// Loads a file of many tiny frames and builds its render data (loading stops
// before that when frame 0 is empty); prints the time and the peak memory.
void TimeFrames(Rainbows3D& r3d, const char* what, const std::string& path, const std::string& bytes) {
    WriteText(path, bytes);
    const int64_t before = allocation_count::StartPeak();
    const Clock::time_point start = Clock::now();
    const int32_t result = r3d.LoadObject(path.c_str(), 3);
    const int32_t frames = r3d.Slot(3)->subMeshes.empty() ? 0 : r3d.Slot(3)->subMeshes[0].frames.Count();
    if (frames > 0) r3d.Slot(3)->subMeshes[0].BuildRenderData();
    const double seconds = Seconds(start);
    const double peak = static_cast<double>(allocation_count::PeakGrowth(before));
    std::printf("%-44s %6.2f MB  result %d  frames %7d  %7.3f s  peak %7.1f MB (%.1f per file byte)\n", what,
                bytes.size() / 1e6, result, frames, seconds, peak / 1e6, peak / bytes.size());
    r3d.Slot(3)->Clear();
    std::remove(path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    char folder[] = "/tmp/mesh-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::string file = std::string(folder) + "/sphere.kmo";
    Rainbows3D r3d(nullptr);
    r3d.smoothingMode = 2;

    std::printf("%10s %12s %12s %12s %12s   (microseconds per triangle)\n", "triangles", "build", "save", "load",
                "adjacency");
    const int32_t bandCounts[] = {23, 50, 71, 100, 159, 224};  // about 1k to 100k triangles
    const int32_t largest = argc > 1 ? std::atoi(argv[1]) : 1 << 30;
    for (int32_t bands : bandCounts) {
        if (2 * bands * bands > largest) break;
        const int32_t segments = bands;  // 2 x bands^2 triangles
        Clock::time_point start = Clock::now();
        BuildSphere(r3d, 1, bands, segments);
        const double build = Seconds(start);
        const int32_t triangles = Triangles(r3d, 1);

        start = Clock::now();
        r3d.SaveObject(file.c_str(), 1);
        const double save = Seconds(start);

        start = Clock::now();
        const int32_t loaded = r3d.LoadObject(file.c_str(), 2);
        const double load = Seconds(start);

        MeshObjectX& mesh = r3d.Slot(2)->subMeshes[0];
        start = Clock::now();
        BuildTriangleAdjacency(mesh);
        const double adjacency = Seconds(start);

        const double perTriangle = 1e6 / triangles;
        std::printf("%10d %12.3f %12.3f %12.3f %12.3f   total %.3f s%s\n", triangles, build * perTriangle,
                    save * perTriangle, load * perTriangle, adjacency * perTriangle, build + save + load + adjacency,
                    loaded == 1 && Triangles(r3d, 2) == triangles ? "" : "  LOAD MISMATCH");
    }

    std::remove(file.c_str());
    if (argc > 2 && std::string(argv[2]) == "objects") {
        rmdir(folder);
        return 0;
    }

    // A sphere of radius 1e-4: every axis packs at about 8e-7 per byte, so a
    // weld box spans some 25 bytes on each axis.
    {
        BuildSphere(r3d, 1, 142, 142, 1e-4f);
        MeshObjectX& mesh = r3d.Slot(1)->subMeshes[0];
        const int64_t before = allocation_count::StartPeak();
        const Clock::time_point start = Clock::now();
        BuildTriangleAdjacency(mesh);
        const double adjacency = Seconds(start);
        ComputeLightFacing(mesh, mesh.frames[0].renderVertices.Data(), Vec3{1, 2, 3});
        const double prepared = Seconds(start);
        const double peak = static_cast<double>(allocation_count::PeakGrowth(before));
        std::printf("tiny-scale sphere: %d triangles, scale %.2g  adjacency %.3f s  shadows prepared %.3f s"
                    "  peak %.1f MB\n",
                    Triangles(r3d, 1), mesh.frames[0].scale[0], adjacency, prepared, peak / 1e6);
        r3d.Slot(1)->Clear();
    }

    // 40,000 triangles of random corners, each axis scaled so the weld
    // distance spans from 20 to 150 bytes: boxes of every width, few alike.
    {
        MeshObjectX mesh;
        mesh.colours.Append(0x00FFFFFFu);
        mesh.colours.Append(kListMarker);
        MeshFrame frame;
        uint32_t seed = 12345;
        auto byte = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<uint8_t>((seed >> 24) % 255);
        };
        PackedMeshVertex marker;
        marker.colourIndex = 1;
        frame.packedVertices.Append(marker);
        for (int32_t i = 0; i < 3 * 40000; ++i) {
            PackedMeshVertex p;
            p.x = byte();
            p.y = byte();
            p.z = byte();
            frame.packedVertices.Append(p);
        }
        const float scale[3] = {1e-6f, 3e-7f, 1.3e-7f};
        for (int a = 0; a < 3; ++a) frame.scale[a] = scale[a];
        for (int32_t i = 0; i < frame.packedVertices.Count(); ++i) {
            mesh.uCoords.Append(0);
            mesh.vCoords.Append(0);
        }
        mesh.frames.Append(std::move(frame));
        mesh.BuildRenderData();
        const int64_t before = allocation_count::StartPeak();
        const Clock::time_point start = Clock::now();
        BuildTriangleAdjacency(mesh);
        const double adjacency = Seconds(start);
        const double peak = static_cast<double>(allocation_count::PeakGrowth(before));
        std::printf("tiny-scale random triangles: %d  adjacency %.3f s  peak %.1f MB\n",
                    mesh.frames[0].renderVertices.Count() / 3, adjacency, peak / 1e6);
    }

    TimeFrames(r3d, "binary file: 20,000 frames of one vertex", std::string(folder) + "/one.kmo",
               BinaryFrames(20000, 1));
    TimeFrames(r3d, "binary file: 20,000 empty frames", std::string(folder) + "/empty.kmo", BinaryFrames(20000, 0));
    std::string corners = "KMOA 1.0 0 1 0 0 0 1 0 0 20000\n";
    for (int f = 0; f < 20000; ++f) corners += "1 0 0 0\n";
    TimeFrames(r3d, "text file: one one-corner polygon, 20,000 frames", std::string(folder) + "/one.kmoa", corners);
    TimeFrames(r3d, "binary file: 1,000,000 empty frames", std::string(folder) + "/million.kmo",
               BinaryFrames(1000000, 0));
    TimeFrames(r3d, "binary file: 1,000,000 frames of one vertex", std::string(folder) + "/million1.kmo",
               BinaryFrames(1000000, 1));

    // One polygon of k corners and f one-vertex frames: every corner names
    // vertex 0, so the verdict needs the object's size, not k x f checks.
    const size_t cap = static_cast<size_t>(kMaxKmoaFileBytes) - 4096;
    std::string text = "KMOA 1.0 0 1 0 0 0 ";
    const size_t k = (cap - 64) / 12;
    text += std::to_string(k) + " ";
    for (size_t i = 0; i < k; ++i) text += "0 0 ";
    text += std::to_string(k) + " ";
    for (size_t i = 0; i < k; ++i) text += "1 0 0 0 ";
    TimeHostile(r3d, "text file: one polygon, k corners, k frames", std::string(folder) + "/wide.kmoa", text);

    // Frames without vertices: many frames, each tiny.
    text = "KMOA 1.0 0 1 0 0 0 0 ";
    const size_t frames = (cap - 64) / 2;
    text += std::to_string(frames) + " ";
    for (size_t i = 0; i < frames; ++i) text += "0 ";
    TimeHostile(r3d, "text file: empty frames", std::string(folder) + "/frames.kmoa", text);

    // One triangle over a frame announcing as many vertices as bytes remain,
    // all but the first made of missing tokens (which read as 0): a valid
    // object whose reading fills the whole announced list.
    const size_t announced = cap - 64;
    text = "KMOA 1.0 0 1 0 0 0 3 0 0 1 0 2 0 1 " + std::to_string(announced) + " ";
    text += std::string(announced - text.size() + 100, '1');
    TimeHostile(r3d, "text file: one frame, vertices announced", std::string(folder) + "/long.kmoa", text);

    // A binary object file of frames without vertices, as many as fit.
    std::string binary;
    auto word = [&binary](uint32_t v) {
        for (int s = 0; s < 32; s += 8) binary.push_back(static_cast<char>((v >> s) & 0xFF));
    };
    word(13021975u);
    word(0x851EB852u);
    word(0x3FF051EBu);
    const uint32_t binaryFrames = static_cast<uint32_t>((cap - 24) / 28);
    word(binaryFrames);
    word(0);
    word(0);
    for (uint32_t f = 0; f < binaryFrames; ++f) {
        word(0);
        for (int i = 0; i < 6; ++i) word(0x3F800000u);
    }
    TimeHostile(r3d, "binary file: empty frames", std::string(folder) + "/frames.kmo", binary);

    rmdir(folder);
    return 0;
}
