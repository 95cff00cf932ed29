// Plain-file access by engine name over POSIX descriptors.
#include "runtime/file_system_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host.h"

namespace {

bool UsableName(const char* name) {
    // A null, empty or longer-than-1023-character name is refused here, so the path helpers return
    // empty for it and the opens return -1.
    return name != nullptr && name[0] != 0 && std::strlen(name) <= static_cast<size_t>(kMaxFileNameLength);
}

std::string DesktopPathForRead(const char* name) {
    if (!UsableName(name)) return std::string();
    return host::ResolveCase(host::NativePath(name));
}

std::string DesktopPathForCreate(const char* name) {
    if (!UsableName(name)) return std::string();
    std::string path = host::NativePath(name);
    std::string resolved = host::ResolveCase(path);
    // If resolving changed the spelling, or the exact path already exists, the resolved spelling
    // is used.
    if (resolved != path || access(path.c_str(), F_OK) == 0) return resolved;
    // A new file: its folder may still be spelled in another case.
    size_t slash = path.rfind('/');
    // With no folder part, or a file directly under the root, the path is used as given.
    if (slash == std::string::npos || slash == 0) return path;
    // Only the folder is resolved, and the new file's name keeps the case the program wrote.
    return host::ResolveCase(path.substr(0, slash)) + path.substr(slash);
}

int DesktopOpenExistingForRead(const char* name) {
    std::string path = DesktopPathForRead(name);
    if (path.empty()) return -1;
    // O_NOCTTY keeps a terminal device from becoming the controlling terminal. Folders are refused
    // after opening, since a read-only open succeeds on them.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st{};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

int DesktopCreateForWrite(const char* name) {
    // Delete, then create: the new file is a new inode instead of a truncation, so a hard link to
    // the old file keeps the old contents. The delete's result is not needed.
    DeleteByName(name);
    return CreateReplacing(name);
}

// A null folder is passed on as an empty name.
bool DesktopChangeFolder(const char* folder) { return host::SetCurrentFolder(folder ? folder : ""); }

void NothingAfterClose() {}

const FileAccessRules kDesktopRules = {DesktopPathForRead,  DesktopPathForCreate, DesktopOpenExistingForRead,
                                       DesktopCreateForWrite, DesktopChangeFolder,  NothingAfterClose};
// Every wrapper below calls through this pointer, which is never null because SetFileAccessRules
// falls back to the desktop rules.
const FileAccessRules* rules = &kDesktopRules;

}  // namespace

void SetFileAccessRules(const FileAccessRules* installed) { rules = installed ? installed : &kDesktopRules; }

std::string HostPathForRead(const char* name) { return rules->pathForRead(name); }
std::string HostPathForCreate(const char* name) { return rules->pathForCreate(name); }
int OpenExistingForRead(const char* name) { return rules->openExistingForRead(name); }
int CreateForWrite(const char* name) { return rules->createForWrite(name); }
bool ChangeFolder(const char* folder) { return rules->changeFolder(folder); }
void FileChannelClosed() { rules->fileChannelClosed(); }

int CreateReplacing(const char* name) {
    std::string path = HostPathForCreate(name);
    if (path.empty()) return -1;
    // Read-write with truncation; a new file gets 0666 less the umask.
    return open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
}

bool DeleteByName(const char* name) {
    std::string path = HostPathForRead(name);
    if (path.empty()) return false;
    // unlink removes only the name; a descriptor already open on the file can still use it.
    return unlink(path.c_str()) == 0;
}

bool ReadFully(int fd, void* data, size_t size) {
    if (fd < 0) return false;
    char* at = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = read(fd, at, size);
        // A read interrupted by a signal is retried. End of file (0) before size bytes counts as a
        // failure.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteFully(int fd, const void* data, size_t size) {
    if (fd < 0) return false;
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(fd, at, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void CloseFile(int fd) {
    if (fd >= 0) close(fd);
}

// A fresh file in target's folder that nobody else holds; the short name
// keeps a target name near the file system's limit writable.
int CreateReplacement(const std::string& target, std::string& temporaryPath) {
    // The counter is shared by all calls. Together with the process id it gives names such as
    // ".save1234-0.tmp", and O_EXCL moves on to the next name on a clash.
    static unsigned counter = 0;
    size_t slash = target.rfind('/');
    // The folder part keeps its slash; a bare name puts the fresh file in the current folder.
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    int fd = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = folder + ".save" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
        fd = open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        // Up to 100 names are tried on a clash; any other error stops the loop at once.
        if (fd >= 0 || errno != EEXIST) break;
    }
    if (fd < 0) return -1;
    struct stat old{};
    // Only the permission bits: set-id and sticky bits do not pass to new contents.
    if (stat(target.c_str(), &old) == 0) fchmod(fd, old.st_mode & 0777);
    return fd;
}

bool ReplaceFileContents(const std::string& target, const std::string& content) {
    if (target.empty()) return false;
    std::string temporary;
    int fd = CreateReplacement(target, temporary);
    if (fd < 0) return false;
    // fsync runs before close, so the bytes reach the disk before the rename makes them the
    // target.
    bool written = WriteFully(fd, content.data(), content.size()) && fsync(fd) == 0;
    // close always runs, and its failure counts as a failed write too.
    written = (close(fd) == 0) && written;
    // rename replaces the target in one step, which works because the fresh file sits in the same
    // folder.
    if (written && rename(temporary.c_str(), target.c_str()) == 0) return true;
    // On any failure the fresh file is removed and the target is left as it was.
    unlink(temporary.c_str());
    return false;
}
