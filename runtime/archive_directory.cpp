// The container's trailer, directory and entries. Containers may come from
// anyone, so every offset, size and name read from one is checked before use.
#include "runtime/archive_directory.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "runtime/archive_pack.h"

namespace {

constexpr int64_t kTrailerSize = 7;  // "sbX" + directory offset
const char kMagic[3] = {'s', 'b', 'X'};

// Loops because pread may return fewer bytes than asked. A zero return (end of file) or any error
// other than EINTR fails the whole read, so callers never act on a partly filled buffer.
bool ReadAt(int fd, int64_t offset, void* dst, size_t count) {
    uint8_t* out = static_cast<uint8_t*>(dst);
    while (count > 0) {
        const ssize_t n = pread(fd, out, count, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n;
        offset += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

// Assembles the word little-endian whatever the host's byte order, then reads it as signed: FF FF
// FF FF gives -1, which FindArchiveEntry takes as an offset counted back from the end.
int32_t Le32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Reads directory records front to back through a small buffer, never past
// the end of the container.
class DirectoryCursor {
public:
    DirectoryCursor(int fd, int64_t size, int64_t start) : fd_(fd), size_(size), position_(start) {}

    // Refills only when every buffered byte is used, and never with more than the bytes left
    // before size_, so a record running past the end fails instead of reading beyond it. Example:
    // size 5000 and start 4096 refill with 904 bytes.
    bool Read(void* dst, int count) {
        uint8_t* out = static_cast<uint8_t*>(dst);
        while (count > 0) {
            if (used_ == filled_) {
                const int64_t left = size_ - position_;
                if (left <= 0) return false;
                filled_ = left < static_cast<int64_t>(sizeof buffer_) ? static_cast<int>(left) : sizeof buffer_;
                used_ = 0;
                if (!ReadAt(fd_, position_, buffer_, static_cast<size_t>(filled_))) return false;
                position_ += filled_;
            }
            const int take = filled_ - used_ < count ? filled_ - used_ : count;
            std::memcpy(out, buffer_ + used_, static_cast<size_t>(take));
            used_ += take;
            out += take;
            count -= take;
        }
        return true;
    }

private:
    int fd_;
    int64_t size_;
    int64_t position_;
    uint8_t buffer_[4096] = {};
    int filled_ = 0;
    int used_ = 0;
};

// A stored name becomes part of a file name: refuse separators, control bytes
// (NUL included) and the folder names "." and "..".
bool UsableEntryName(const uint8_t* name, int length) {
    // Example: "." and ".." are refused, while "..a" passes as long as it has no separator or
    // control byte.
    if ((length == 1 && name[0] == '.') || (length == 2 && name[0] == '.' && name[1] == '.')) return false;
    for (int k = 0; k < length; ++k)
        if (name[k] < 32 || name[k] == '/' || name[k] == '\\') return false;
    return true;
}

int AsciiLower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// Only ASCII letters compare without case; bytes above 127 must match exactly.
bool SameNameIgnoringCase(const uint8_t* name, int length, const char* wanted, size_t wantedLength) {
    if (static_cast<size_t>(length) != wantedLength) return false;
    for (int k = 0; k < length; ++k)
        if (AsciiLower(name[k]) != AsciiLower(static_cast<uint8_t>(wanted[k]))) return false;
    return true;
}

}  // namespace

// Returns a pointer into path just after its last "/" or "\": "a\b/c.wav" gives "c.wav", and a
// path ending in a separator gives an empty name.
const char* FinalPathComponent(const char* path) {
    const char* component = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') component = p + 1;
    return component;
}

ArchiveSearch FindArchiveEntry(int fd, int64_t size, const char* wanted, ArchiveEntry* entry, bool* fromEnd) {
    uint8_t trailer[kTrailerSize];
    // A file too short for a trailer, or one whose trailer cannot be read, is kNotFound. A wrong
    // magic is kUnusable, which makes the caller disable the reader for good.
    if (size < kTrailerSize || !ReadAt(fd, size - kTrailerSize, trailer, sizeof trailer)) return ArchiveSearch::kNotFound;
    if (std::memcmp(trailer, kMagic, sizeof kMagic) != 0) return ArchiveSearch::kUnusable;
    const int32_t directory = Le32(trailer + 3);
    *fromEnd = directory < 0;
    // A negative offset counts back from the end: size 1000 and offset -40 start at 960. fromEnd
    // tells UnpackArchiveEntry to count entry offsets the same way.
    const int64_t start = *fromEnd ? size + directory : directory;
    if (start < 0 || start > size) return ArchiveSearch::kNotFound;

    const size_t wantedLength = std::strlen(wanted);
    DirectoryCursor cursor(fd, size, start);
    for (;;) {
        uint8_t length = 0;
        uint8_t numbers[8];
        // A record is a length byte, that many name bytes, then the offset and the packed size as
        // two 32-bit words. A length of 0 ends the directory.
        if (!cursor.Read(&length, 1) || length == 0) return ArchiveSearch::kNotFound;
        if (!cursor.Read(entry->name, length) || !cursor.Read(numbers, sizeof numbers)) return ArchiveSearch::kNotFound;
        // Unusable or non-matching names are skipped rather than failing, so a later record can
        // still match; the first match wins.
        if (!UsableEntryName(entry->name, length) || !SameNameIgnoringCase(entry->name, length, wanted, wantedLength))
            continue;
        entry->nameLength = length;
        entry->offset = Le32(numbers);
        entry->packedSize = Le32(numbers + 4);
        return ArchiveSearch::kFound;
    }
}

bool UnpackArchiveEntry(int fd, int64_t size, const ArchiveEntry& entry, bool fromEnd, UnpackState* state) {
    const int64_t start = fromEnd ? size + entry.offset : entry.offset;
    // A mode-1 entry holds at least its size word, and lies inside the file.
    if (entry.packedSize < 4 || start < 0 || start > size - entry.packedSize) return false;
    // nothrow turns an oversized size read from a container into a plain false instead of an
    // exception.
    uint8_t* packed = new (std::nothrow) uint8_t[static_cast<size_t>(entry.packedSize)];
    if (!packed) return false;
    bool complete = false;
    if (ReadAt(fd, start, packed, static_cast<size_t>(entry.packedSize)))
        UnpackData(state, packed, entry.packedSize, &complete);
    delete[] packed;
    return complete;
}

std::string ArchiveExtractName(const ArchiveEntry& entry) {
    std::string name = "sbx";
    // Example: offset 300 has low byte 44, 44 % 26 = 18, giving "S"; packed size 27 gives 27 % 26
    // = 1, "B", so the name starts "sbxSB".
    name += static_cast<char>('A' + (static_cast<uint32_t>(entry.offset) & 0xFF) % 26);
    name += static_cast<char>('A' + (static_cast<uint32_t>(entry.packedSize) & 0xFF) % 26);
    name.append(reinterpret_cast<const char*>(entry.name), static_cast<size_t>(entry.nameLength));
    return name;
}
