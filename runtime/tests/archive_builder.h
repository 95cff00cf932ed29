// Test helpers for archive containers: packing entries in mode 1, laying out
// a container with offsets from the start or from the end, a private
// temporary folder per test, and small file utilities.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/testing/saved_environment.h"
#include "platform/testing/scratch_folder.h"
#include "runtime/archive_pack.h"

namespace archive_test {

using Bytes = std::vector<uint8_t>;

// A fresh state is created for the mode, the n bytes PackData reports are copied out of
// state->output, and only then is the state destroyed, so the returned bytes do not depend on the
// state's buffer. In mode 0 an input under two bytes gives an empty result.
inline Bytes Pack(const Bytes& data, int32_t mode = 1) {
    UnpackState* state = CreateUnpackState(mode);
    const int32_t n = PackData(state, data.data(), static_cast<int32_t>(data.size()));
    Bytes packed(state->output, state->output + n);
    DestroyUnpackState(state);
    return packed;
}

inline Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Deterministic bytes: xorshift32 from a seed.
inline Bytes Noise(size_t count, uint32_t seed) {
    Bytes out(count);
    // A zero seed is replaced by 1 because xorshift started from 0 stays 0 forever.
    uint32_t x = seed ? seed : 1;
    for (uint8_t& b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Each byte is the low 8 bits of the state after one xorshift step.
        b = static_cast<uint8_t>(x);
    }
    return out;
}

// Little-endian: 0x01020304 appends 04 03 02 01, and a negative value keeps its two's-complement
// bits, so -1 appends FF FF FF FF.
inline void PutLe32(Bytes& out, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

// Same layout as PutLe32, written over bytes at to at + 3; indexing is unchecked, so at + 4 must
// not exceed the size.
inline void PatchLe32(Bytes& out, size_t at, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int k = 0; k < 4; ++k) out[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

struct ContainerEntry {
    std::string name;
    Bytes packed;
};

struct Container {
    Bytes bytes;
    // With fromEnd these are negative distances from the end of the file.
    std::vector<int32_t> offsets;         // as stored in the directory
    std::vector<size_t> recordPositions;  // where each directory record starts
    size_t directoryPosition = 0;
};

// Blobs (after leadingPad bytes), then gapBeforeDirectory bytes, the
// directory, its end record, gapAfterDirectory bytes and the trailer. fromEnd stores every offset as a
// negative distance from the end of the file.
inline Container BuildContainer(const std::vector<ContainerEntry>& entries, bool fromEnd,
                                size_t leadingPad = 0, size_t gapBeforeDirectory = 0,
                                size_t gapAfterDirectory = 0) {
    Container c;
    c.bytes.assign(leadingPad, 0xEE);
    std::vector<size_t> blobAt;
    for (const ContainerEntry& e : entries) {
        blobAt.push_back(c.bytes.size());
        c.bytes.insert(c.bytes.end(), e.packed.begin(), e.packed.end());
    }
    c.bytes.insert(c.bytes.end(), gapBeforeDirectory, 0xDD);
    c.directoryPosition = c.bytes.size();
    // One zero byte ending the records, the gap, and 7 trailer bytes (three marker letters and a
    // 4-byte offset), plus per entry one length byte, the name and two 32-bit fields: entries "ab"
    // and "c" with no gap give 8 + 11 + 10 = 29.
    size_t directoryLength = 1 + gapAfterDirectory + 7;
    for (const ContainerEntry& e : entries) directoryLength += 1 + e.name.size() + 8;
    // total is the final file size, known before the directory is written, so a fromEnd offset can
    // be computed in one pass: a blob at 0 in a 100-byte file is stored as -100.
    const int64_t total = static_cast<int64_t>(c.directoryPosition + directoryLength);
    for (size_t k = 0; k < entries.size(); ++k) {
        const int64_t offset = fromEnd ? static_cast<int64_t>(blobAt[k]) - total : static_cast<int64_t>(blobAt[k]);
        c.offsets.push_back(static_cast<int32_t>(offset));
        c.recordPositions.push_back(c.bytes.size());
        // The name length takes one byte, so names must stay at most 255 bytes.
        c.bytes.push_back(static_cast<uint8_t>(entries[k].name.size()));
        c.bytes.insert(c.bytes.end(), entries[k].name.begin(), entries[k].name.end());
        PutLe32(c.bytes, static_cast<int32_t>(offset));
        PutLe32(c.bytes, static_cast<int32_t>(entries[k].packed.size()));
    }
    // A zero byte follows the records, in the place where the next name length would be.
    c.bytes.push_back(0);
    c.bytes.insert(c.bytes.end(), gapAfterDirectory, 0xCC);
    // The three marker letters and the 4-byte directory position are the 7 trailer bytes counted
    // above; the position uses the same from-start or from-end convention as the entry offsets.
    c.bytes.push_back('s');
    c.bytes.push_back('b');
    c.bytes.push_back('X');
    const int64_t directory = fromEnd ? static_cast<int64_t>(c.directoryPosition) - total
                                      : static_cast<int64_t>(c.directoryPosition);
    PutLe32(c.bytes, static_cast<int32_t>(directory));
    return c;
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
    // std::ios::trunc replaces any existing content; the file is closed when f goes out of scope.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    // A file that cannot be opened yields an empty vector, since the stream iterator then starts
    // at its end.
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& path) {
    struct stat st {};
    // lstat rather than stat, so a dangling symbolic link still counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

inline std::set<std::string> ListFolder(const std::string& folder) {
    std::set<std::string> names;
    // Names only, without the folder path; a folder that cannot be opened gives an empty set.
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
        closedir(dir);
    }
    return names;
}

// A fresh folder per test with "tmp/" inside, which TMPDIR points at.
class ScratchFolder {
public:
    // environment_ is declared first, so it is built before root_ and temp_ and destroyed after
    // them; setenv then points TMPDIR at temp_ for the test's lifetime.
    ScratchFolder() {
        mkdir(temp_.c_str(), 0700);
        setenv("TMPDIR", temp_.c_str(), 1);
    }
    const std::string& Root() const { return root_.Folder(); }
    const std::string& Temp() const { return temp_; }  // with trailing '/'

private:
    host::SavedEnvironment environment_{"TMPDIR"};
    host::ScratchFolder root_{"archive-test"};
    // Initialised from root_, so it must stay declared after root_.
    const std::string temp_ = root_.Folder() + "/tmp/";
};

}  // namespace archive_test
