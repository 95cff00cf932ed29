// Shared helpers for the 3D data tests: a private current folder per test,
// captured diagnostic-log lines, file bytes, and meshes assembled directly
// from packed vertices.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine3d/mesh.h"
#include "platform/testing/scratch_folder.h"
#include "runtime/error_log.h"

namespace mesh_test {

inline std::vector<std::string>& LogLines() {
    static std::vector<std::string> lines;
    return lines;
}

inline void CaptureLogLine(const char* text) { LogLines().push_back(text); }

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Each test runs in a fresh folder of its own with the log captured.
class FolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        LogLines().clear();
        SetErrorLogSink(CaptureLogLine);
    }
    void TearDown() override {
        SetErrorLogSink(nullptr);
    }
    host::ScratchFolder scratch_{"e3d-test", host::ScratchFolder::Enter::kYes};
    const std::string folder_ = scratch_.Folder();
};

inline PackedMeshVertex Packed(uint8_t x, uint8_t y, uint8_t z, uint8_t colourIndex, uint8_t normal = 0) {
    PackedMeshVertex p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.normalIndex = normal;
    p.colourIndex = colourIndex;
    return p;
}

// One frame with offset 0 and scale 1, u = run position, v = 0.
inline void SetSingleFrame(MeshObject& mesh, const std::vector<uint32_t>& colours,
                           const std::vector<PackedMeshVertex>& run) {
    mesh.Clear(true);
    for (uint32_t c : colours) mesh.colours.Append(c);
    MeshFrame frame;
    for (size_t i = 0; i < run.size(); ++i) {
        frame.packedVertices.Append(run[i]);
        mesh.uCoords.Append(static_cast<float>(i));
        mesh.vCoords.Append(0.0f);
    }
    mesh.frames.Append(frame);
}

}  // namespace mesh_test
