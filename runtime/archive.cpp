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
#include "runtime/archive_directory.h"
#include "runtime/archive_pack.h"
#include "runtime/engine_state.h"
#include "runtime/strval.h"

namespace {

constexpr int kMaxPath = kArchivePathSize - 1;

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

// Empty when there is no private temporary folder to extract into.
std::string TemporaryPath(const ArchiveEntry& entry) {
    const std::string folder = host::TempFolder();
    return folder.empty() ? std::string() : folder + ArchiveExtractName(entry);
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
    ArchiveEntry entry{};
    bool fromEnd = false;
    const ArchiveSearch search = FindArchiveEntry(fd, size, FinalPathComponent(requested), &entry, &fromEnd);
    if (search == ArchiveSearch::kUnusable) {
        close(fd);
        reader->enabled = 0;
        return 0;
    }
    out[0] = 0;
    if (search == ArchiveSearch::kNotFound) {
        close(fd);
        return 0;
    }
    UnpackState* state = CreateUnpackState(1);
    const bool unpacked = state && UnpackArchiveEntry(fd, size, entry, fromEnd, state);
    close(fd);
    const std::string path = TemporaryPath(entry);
    bool written = false;
    if (unpacked && !path.empty() && path.size() <= static_cast<size_t>(kMaxPath))
        written = WriteTemporaryFile(path, state->output, static_cast<size_t>(state->outputLength));
    DestroyUnpackState(state);
    if (!written) return 0;
    std::memcpy(reader->lastExtractedPath, path.c_str(), path.size() + 1);
    std::memcpy(out, path.c_str(), path.size() + 1);
    return 1;
}

MediaFileResolver installedResolver = nullptr;

}  // namespace

void SetMediaFileResolver(MediaFileResolver resolver) { installedResolver = resolver; }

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
    if (installedResolver) return installedResolver(reader, requested, out);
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
