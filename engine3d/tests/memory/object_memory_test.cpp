// The memory that loading an object file and building its render data takes,
// held in proportion to the file. The program counts its own allocations, so
// the figure does not depend on other tests or on the sanitizers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "engine3d/mesh.h"
#include "engine3d/rainbows3d.h"
#include "engine3d/tests/kmo_bytes.h"
#include "platform/testing/scratch_folder.h"
#include "runtime/tests/allocation_count.h"

namespace {

using kmo_bytes::Word;

// A binary object file of frames that each hold the given vertices (0 or 1),
// over one colour and one texture pair.
std::string BinaryFrames(int32_t frames, int32_t vertices) {
    std::string bytes = kmo_bytes::Header(1.02);
    bytes += Word(static_cast<uint32_t>(frames)) + Word(1) + Word(1) + Word(0x00FFFFFFu) + Word(0) + Word(0);
    for (int32_t f = 0; f < frames; ++f) {
        bytes += Word(static_cast<uint32_t>(vertices));
        for (int i = 0; i < 6; ++i) bytes += Word(0x3F800000u);
        for (int32_t v = 0; v < vertices; ++v) bytes += std::string("\x01\x02\x03\x00\x00", 5);
    }
    return bytes;
}

// A text object file of one polygon with one corner, over many frames.
std::string TextFrames(int32_t frames) {
    std::string text = "KMOA 1.0 0 1 0 0 0 1 0 0 " + std::to_string(frames) + "\n";
    for (int32_t f = 0; f < frames; ++f) text += "1 0 0 0\n";
    return text;
}

TEST(ObjectMemory, ManyTinyFramesCostInProportionToTheFile) {
    host::ScratchFolder scratch("e3d-memory", host::ScratchFolder::Enter::kYes);
    Rainbows3D r3d(nullptr);
    // Bytes of memory at the peak per byte of file. A text frame can be 8
    // bytes long, yet it needs its frame record and its full build vertices
    // until packing, so text gets more room per byte than binary.
    struct Case {
        const char* name;
        std::string bytes;
        double allowedPerFileByte;
    } cases[] = {
        {"binary, 20,000 frames of one vertex", BinaryFrames(20000, 1), 8},
        {"binary, 20,000 empty frames", BinaryFrames(20000, 0), 8},
        {"text, one one-corner polygon, 20,000 frames", TextFrames(20000), 64},
    };
    for (const Case& c : cases) {
        {
            std::ofstream out("object", std::ios::binary | std::ios::trunc);
            out.write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
        }
        const int64_t before = allocation_count::StartPeak();
        // Loading builds the render data and the bounds of a usable object.
        r3d.LoadObject("object", 1);
        MeshObjectX& mesh = r3d.Slot(1)->subMeshes[0];
        ASSERT_EQ(20000, mesh.frames.Count()) << c.name;
        mesh.BuildRenderData();
        const double grown = static_cast<double>(allocation_count::PeakGrowth(before));
        const double perFileByte = grown / static_cast<double>(c.bytes.size());
        std::printf("%-46s file %7zu bytes, peak %9.0f bytes (%.1f per file byte)\n", c.name, c.bytes.size(),
                    grown, perFileByte);
        EXPECT_LT(perFileByte, c.allowedPerFileByte) << c.name;
        r3d.Slot(1)->Clear();
    }
}

}  // namespace
