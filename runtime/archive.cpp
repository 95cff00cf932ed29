// The archive readers and the media-file lookup. Containers may come from
// anyone, so every offset, size and name read from one is checked before use,
// and an extraction either writes the whole entry or reports "not found".
#include "runtime/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "platform/host.h"
#include "runtime/archive_pack.h"
#include "runtime/engine_state.h"
#include "runtime/strval.h"

namespace {

constexpr int kMaxPath = kArchivePathSize - 1;
constexpr int64_t kTrailerSize = 7;  // "sbX" + directory offset
const char kMagic[3] = {'s', 'b', 'X'};

// Copies text into a path field; a text that does not fit leaves it empty.
void CopyPath(char* field, const char* text) {
    const size_t length = std::strlen(text);
    if (length > static_cast<size_t>(kMaxPath)) {
        field[0] = 0;
        return;
    }
    std::memcpy(field, text, length + 1);
}

void DeleteLastExtracted(ArchiveReader* reader) {
    if (reader->lastExtractedPath[0] == 0) return;
    unlink(host::NativePath(reader->lastExtractedPath).c_str());
    reader->lastExtractedPath[0] = 0;
}

// Back to the state start-up gives a reader: enabled, no files, no entries.
void ResetReader(ArchiveReader* reader) {
    reader->enabled = 1;
    DeleteLastExtracted(reader);
    ArchiveEntryNode* node = reader->entries;
    while (node) {
        ArchiveEntryNode* next = node->next;
        delete node;
        node = next;
    }
    reader->entries = nullptr;
    reader->containerPath[0] = 0;
}

// Opens an existing regular file for reading, whatever the letter case of its
// name. A folder opens on Linux, but it is no file here.
int OpenRegularFile(const char* enginePath, int64_t* size) {
    const std::string path = host::ResolveCase(host::NativePath(enginePath));
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    if (size) *size = st.st_size;
    return fd;
}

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

int32_t Le32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Reads directory records front to back through a small buffer, never past
// the end of the container.
class DirectoryCursor {
public:
    DirectoryCursor(int fd, int64_t size, int64_t start) : fd_(fd), size_(size), position_(start) {}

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
    if ((length == 1 && name[0] == '.') || (length == 2 && name[0] == '.' && name[1] == '.')) return false;
    for (int k = 0; k < length; ++k)
        if (name[k] < 32 || name[k] == '/' || name[k] == '\\') return false;
    return true;
}

int AsciiLower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

bool SameNameIgnoringCase(const uint8_t* name, int length, const char* wanted, size_t wantedLength) {
    if (static_cast<size_t>(length) != wantedLength) return false;
    for (int k = 0; k < length; ++k)
        if (AsciiLower(name[k]) != AsciiLower(static_cast<uint8_t>(wanted[k]))) return false;
    return true;
}

const char* FinalComponent(const char* path) {
    const char* component = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') component = p + 1;
    return component;
}

struct Entry {
    uint8_t name[256];
    int nameLength;
    int32_t offset;
    int32_t packedSize;
};

enum class Search { kFound, kNotFound, kUnusable };

// Checks the trailer and walks the directory for the first usable entry
// whose name matches. kUnusable: the magic is wrong.
Search FindEntry(int fd, int64_t size, const char* wanted, Entry* entry, bool* fromEnd) {
    uint8_t trailer[kTrailerSize];
    if (size < kTrailerSize || !ReadAt(fd, size - kTrailerSize, trailer, sizeof trailer)) return Search::kNotFound;
    if (std::memcmp(trailer, kMagic, sizeof kMagic) != 0) return Search::kUnusable;
    const int32_t directory = Le32(trailer + 3);
    *fromEnd = directory < 0;
    const int64_t start = *fromEnd ? size + directory : directory;
    if (start < 0 || start > size) return Search::kNotFound;

    const size_t wantedLength = std::strlen(wanted);
    DirectoryCursor cursor(fd, size, start);
    for (;;) {
        uint8_t length = 0;
        uint8_t numbers[8];
        if (!cursor.Read(&length, 1) || length == 0) return Search::kNotFound;
        if (!cursor.Read(entry->name, length) || !cursor.Read(numbers, sizeof numbers)) return Search::kNotFound;
        if (!UsableEntryName(entry->name, length) || !SameNameIgnoringCase(entry->name, length, wanted, wantedLength))
            continue;
        entry->nameLength = length;
        entry->offset = Le32(numbers);
        entry->packedSize = Le32(numbers + 4);
        return Search::kFound;
    }
}

// Reads and unpacks the entry's bytes; true only when the whole entry decoded.
bool UnpackEntry(int fd, int64_t size, const Entry& entry, bool fromEnd, UnpackState* state) {
    const int64_t start = fromEnd ? size + entry.offset : entry.offset;
    // A mode-1 entry holds at least its size word, and lies inside the file.
    if (entry.packedSize < 4 || start < 0 || start > size - entry.packedSize) return false;
    uint8_t* packed = new (std::nothrow) uint8_t[static_cast<size_t>(entry.packedSize)];
    if (!packed) return false;
    bool complete = false;
    if (ReadAt(fd, start, packed, static_cast<size_t>(entry.packedSize)))
        UnpackData(state, packed, entry.packedSize, &complete);
    delete[] packed;
    return complete;
}

// Creates path afresh, never through an existing link, and writes the bytes.
// A file that could not be written completely is removed again.
bool WriteTemporaryFile(const std::string& path, const uint8_t* bytes, size_t count) {
    unlink(path.c_str());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = true;
    while (ok && count > 0) {
        const ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) {
            bytes += n;
            count -= static_cast<size_t>(n);
        }
    }
    if (close(fd) != 0) ok = false;
    if (!ok) unlink(path.c_str());
    return ok;
}

std::string TemporaryPath(const Entry& entry) {
    std::string path = host::TempFolder();
    path += "sbx";
    path += static_cast<char>('A' + (static_cast<uint32_t>(entry.offset) & 0xFF) % 26);
    path += static_cast<char>('A' + (static_cast<uint32_t>(entry.packedSize) & 0xFF) % 26);
    path.append(reinterpret_cast<const char*>(entry.name), static_cast<size_t>(entry.nameLength));
    return path;
}

// The container part of the lookup, once no file on disk matched.
int ExtractFromContainer(ArchiveReader* reader, const char* requested, char* out) {
    if (reader->containerPath[0] == 0) {
        reader->enabled = 0;
        return 0;
    }
    int64_t size = 0;
    const int fd = OpenRegularFile(reader->containerPath, &size);
    if (fd < 0) {
        reader->enabled = 0;
        return 0;
    }
    Entry entry{};
    bool fromEnd = false;
    const Search search = FindEntry(fd, size, FinalComponent(requested), &entry, &fromEnd);
    if (search == Search::kUnusable) {
        close(fd);
        reader->enabled = 0;
        return 0;
    }
    out[0] = 0;
    if (search == Search::kNotFound) {
        close(fd);
        return 0;
    }
    UnpackState* state = CreateUnpackState(1);
    const bool unpacked = state && UnpackEntry(fd, size, entry, fromEnd, state);
    close(fd);
    const std::string path = TemporaryPath(entry);
    bool written = false;
    if (unpacked && path.size() <= static_cast<size_t>(kMaxPath))
        written = WriteTemporaryFile(path, state->output, static_cast<size_t>(state->outputLength));
    DestroyUnpackState(state);
    if (!written) return 0;
    std::memcpy(reader->lastExtractedPath, path.c_str(), path.size() + 1);
    std::memcpy(out, path.c_str(), path.size() + 1);
    return 1;
}

}  // namespace

ArchiveReader* CreateArchiveReader() {
    ArchiveReader* reader = new ArchiveReader;
    reader->enabled = 1;
    reader->containerPath[0] = 0;
    reader->lastExtractedPath[0] = 0;
    reader->entries = nullptr;
    return reader;
}

void DestroyArchiveReader(ArchiveReader* reader) {
    if (!reader) return;
    ResetReader(reader);
    reader->lastExtractedPath[0] = 0;
    delete reader;
}

void SetArchiveNames(const StrVal& mediaContainer, const StrVal& musicContainer) {
    if (ArchiveReader* media = engine.mediaArchive) {
        ResetReader(media);
        CopyPath(media->containerPath, StrValCStr(mediaContainer));
    }
    if (ArchiveReader* music = engine.musicArchive) {
        ResetReader(music);
        CopyPath(music->containerPath, StrValCStr(musicContainer));
    }
}

int ResolveMediaFile(ArchiveReader* reader, const char* requested, char* out) {
    if (reader) DeleteLastExtracted(reader);
    // out may be requested's own buffer: work on a copy.
    char wanted[kArchivePathSize];
    const size_t length = requested ? std::strlen(requested) : 0;
    if (length == 0 || length > static_cast<size_t>(kMaxPath)) {
        out[0] = 0;
        return 0;
    }
    std::memcpy(wanted, requested, length + 1);

    const int fd = OpenRegularFile(wanted, nullptr);
    if (fd >= 0) {
        close(fd);
        std::memcpy(out, wanted, length + 1);
        return 1;
    }
    if (!reader || !reader->enabled) return 0;
    return ExtractFromContainer(reader, wanted, out);
}
