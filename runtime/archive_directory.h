// Reading an archive container ("Shoeboxing"): the trailer, the directory
// walk that finds an entry by its final path component, unpacking an entry
// and the name of the file an entry is extracted to. Both programs' media
// lookups (runtime/archive.cpp and the handheld's) share these steps.
#pragma once

#include <cstdint>
#include <string>

struct UnpackState;

// One directory record. Names hold no separators, control bytes, "." or "..".
struct ArchiveEntry {
    uint8_t name[256];
    int nameLength;
    int32_t offset;      // from the start, or back from the end (fromEnd)
    int32_t packedSize;
};

enum class ArchiveSearch {
    kFound,
    kNotFound,   // the trailer, the directory or a record could not be read, or no name matched
    kUnusable,   // the trailer's magic is not "sbX"
};

// Checks the trailer of the container open as fd (size bytes) and walks the
// directory for the first usable entry whose whole name equals wanted,
// ASCII letters without regard to case.
ArchiveSearch FindArchiveEntry(int fd, int64_t size, const char* wanted, ArchiveEntry* entry, bool* fromEnd);

// Reads and unpacks the entry's bytes into state's output; true only when
// the entry lies inside the container and decoded in full.
bool UnpackArchiveEntry(int fd, int64_t size, const ArchiveEntry& entry, bool fromEnd, UnpackState* state);

// "sbx", the letters 'A' + (offset & 0xFF) % 26 and 'A' + (size & 0xFF) % 26,
// then the entry's name: the file name an extracted entry gets.
std::string ArchiveExtractName(const ArchiveEntry& entry);

// The characters after the last '/' or '\' (the whole path without either).
const char* FinalPathComponent(const char* path);
