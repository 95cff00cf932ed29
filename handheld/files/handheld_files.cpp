// The file access rules the handheld installs into the runtime. Descriptors
// stay the runtime's currency: streams opened the handheld's way hand over a
// duplicate of their descriptor, with the same access ("rb" or "wb").
#include "handheld/files/handheld_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "handheld/files/no_case_files.h"
#include "platform/device/device_io.h"
#include "runtime/archive.h"
#include "runtime/file_system_access.h"

namespace {

std::string PathForRead(const char* name) { return FindNoCaseName(name); }

std::string PathForCreate(const char* name) {
  std::string found = FindNoCaseName(name);
  if (!found.empty() || !name || name[0] == 0) return found;
  return name;
}

int OpenForRead(const char* name) {
  char found[kNoCaseNameSize];
  if (!GetNoCaseName4Input(name ? name : "", found)) return -1;
  int fd = open(found, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  // A folder opens for reading here, but it is no file.
  struct stat info = {};
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

int CreateForWriting(const char* name) {
  FILE* file = OpenNoCaseForWrite(name ? name : "");
  if (!file) return -1;
  int fd = fcntl(fileno(file), F_DUPFD_CLOEXEC, 0);
  std::fclose(file);
  return fd;
}

bool ChangeFolderTraced(const char* folder) {
  const char* text = folder ? folder : "";
  const bool changed = chdir(text) == 0;
  std::printf("chdir(\"%s\") = %d\n", text, changed ? 1 : 0);
  return changed;
}

// Writes the card's buffers out, as the device needs before it is switched off.
void SyncAfterClose() { device::System("sync"); }

const FileAccessRules kHandheldRules = {PathForRead, PathForCreate, OpenForRead,
                                        CreateForWriting, ChangeFolderTraced, SyncAfterClose};

}  // namespace

void InstallHandheldFiles() {
  SetFileAccessRules(&kHandheldRules);
  SetMediaFileResolver(HandheldResolveMediaFile);
}
