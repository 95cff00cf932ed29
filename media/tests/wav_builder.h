// Builds WAV files in memory and on disk for the sound tests, so no binary
// fixture is kept in the tree.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/testing/scratch_folder.h"

namespace wavtest {

inline void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
inline void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

struct WavSpec {
    uint16_t formatTag = 1;
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 16;
    uint16_t blockAlign = 0;     // 0: channels × bits / 8
    uint32_t fmtSize = 16;       // 18 adds two extra bytes
    int32_t factSize = -1;       // >= 0 adds a "fact" chunk of that many bytes
    bool listBeforeData = false; // a LIST chunk where the data chunk belongs
    int64_t dataSizeField = -1;  // -1: the real size
};

// A file whose samples are the given PCM bytes.
inline std::vector<uint8_t> MakeWav(const WavSpec& layout, const std::vector<uint8_t>& pcm) {
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    Put32(out, 0);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, layout.fmtSize);
    Put16(out, layout.formatTag);
    Put16(out, layout.channels);
    Put32(out, layout.rate);
    const uint16_t align = layout.blockAlign ? layout.blockAlign : layout.channels * layout.bits / 8;
    Put32(out, layout.rate * align);
    Put16(out, align);
    Put16(out, layout.bits);
    for (uint32_t i = 16; i < layout.fmtSize; ++i) out.push_back(0);
    if (layout.factSize >= 0) {
        PutTag(out, "fact");
        Put32(out, static_cast<uint32_t>(layout.factSize));
        for (int32_t i = 0; i < layout.factSize; ++i) out.push_back(0);
    }
    if (layout.listBeforeData) {
        PutTag(out, "LIST");
        Put32(out, 4);
        PutTag(out, "INFO");
    }
    PutTag(out, "data");
    Put32(out, layout.dataSizeField >= 0 ? static_cast<uint32_t>(layout.dataSizeField)
                                       : static_cast<uint32_t>(pcm.size()));
    out.insert(out.end(), pcm.begin(), pcm.end());
    const uint32_t riffSize = static_cast<uint32_t>(out.size() - 8);
    std::memcpy(out.data() + 4, &riffSize, 4);
    return out;
}

// Mono 16-bit samples of one constant value: levels after mixing are exact.
inline std::vector<uint8_t> ConstantPcm16(int16_t value, uint32_t frames) {
    std::vector<uint8_t> pcm;
    for (uint32_t i = 0; i < frames; ++i) Put16(pcm, static_cast<uint16_t>(value));
    return pcm;
}

inline std::string TempDir() {
    static const host::ScratchFolder folder("soundtest");
    return folder.Folder() + "/";
}

inline std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = TempDir() + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file) {
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return path;
}

}  // namespace wavtest
