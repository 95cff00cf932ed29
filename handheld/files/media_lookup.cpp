// The handheld's media-file lookup: a file on the card wins; otherwise the
// entry is found in the reader's container and unpacked into the SD card's
// root folder as "sbx" + two letters + its name. Container reading is shared
// with the desktop program (runtime/archive_directory.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "handheld/files/handheld_files.h"
#include "handheld/files/no_case_files.h"
#include "platform/device/device_io.h"
#include "runtime/archive.h"
#include "runtime/archive_directory.h"
#include "runtime/archive_pack.h"

namespace {

constexpr size_t kMaxPath = kArchivePathSize - 1;

void DeleteLastExtracted(ArchiveReader* reader) {
  if (reader->lastExtractedPath[0] == 0) return;
  unlink(reader->lastExtractedPath);
  reader->lastExtractedPath[0] = 0;
}

bool OnCard(const char* requested) {
  char found[kNoCaseNameSize];
  if (!GetNoCaseName4Input(requested, found)) return false;
  FILE* file = std::fopen(found, "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

// The container as a regular file; -1 when it cannot be found or opened.
int OpenContainer(const char* path, int64_t* size) {
  char found[kNoCaseNameSize];
  if (!GetNoCaseName4Input(path, found)) return -1;
  int fd = open(found, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  // Start-up names the program's folder: a folder is no container.
  struct stat info = {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  *size = info.st_size;
  return fd;
}

// Writes the unpacked bytes in one write. A file that took only part of
// them is removed, so that no caller reads a truncated entry.
void WriteExtracted(const std::string& path, const UnpackState* state) {
  FILE* file = OpenNoCaseForWrite(path.c_str());
  if (!file) return;
  const size_t count = static_cast<size_t>(state->outputLength);
  const bool whole = count == 0 || std::fwrite(state->output, 1, count, file) == count;
  const bool closed = std::fclose(file) == 0;
  if (!whole || !closed) unlink(path.c_str());
}

}  // namespace

int HandheldResolveMediaFile(ArchiveReader* reader, const char* requested, char* out) {
  if (reader) DeleteLastExtracted(reader);
  // out may be requested's own buffer: work on a copy.
  const size_t length = requested ? std::strlen(requested) : 0;
  if (length == 0 || length > kMaxPath) {
    out[0] = 0;
    return 0;
  }
  char wanted[kArchivePathSize];
  std::memcpy(wanted, requested, length + 1);

  if (OnCard(wanted)) {
    std::memcpy(out, wanted, length + 1);
    return 1;
  }
  if (!reader || !reader->enabled) {
    std::printf("can't open(0): %s\n", wanted);
    return 0;
  }
  if (reader->containerPath[0] == 0) {
    reader->enabled = 0;
    std::printf("can't open(2): %s\n", wanted);
    return 0;
  }
  int64_t size = 0;
  const int fd = OpenContainer(reader->containerPath, &size);
  if (fd < 0) {
    reader->enabled = 0;
    std::printf("can't open(1): %s\n", wanted);
    return 0;
  }
  ArchiveEntry entry{};
  bool fromEnd = false;
  const ArchiveSearch search = FindArchiveEntry(fd, size, FinalPathComponent(wanted), &entry, &fromEnd);
  if (search == ArchiveSearch::kUnusable) {
    close(fd);
    reader->enabled = 0;
    return 0;
  }
  out[0] = 0;
  if (search == ArchiveSearch::kNotFound) {
    close(fd);
    std::printf("can't open(3): %s\n", wanted);
    return 0;
  }
  UnpackState* state = CreateUnpackState(1);
  const bool unpacked = state && UnpackArchiveEntry(fd, size, entry, fromEnd, state);
  close(fd);
  const std::string path = device::HostPath((std::string(kExtractFolder) + ArchiveExtractName(entry)).c_str());
  // An entry that does not decode, or whose file name would not fit, is not found.
  if (!unpacked || path.size() > kMaxPath) {
    DestroyUnpackState(state);
    return 0;
  }
  // When no file can be written the path is still the answer; opening it
  // then fails in the caller.
  WriteExtracted(path, state);
  DestroyUnpackState(state);
  std::memcpy(reader->lastExtractedPath, path.c_str(), path.size() + 1);
  std::memcpy(out, path.c_str(), path.size() + 1);
  return 1;
}
