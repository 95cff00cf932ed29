// File-system commands over POSIX calls.
#include "runtime/file_system.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "runtime/file_system_access.h"
#include "runtime/grow_array.h"

namespace {

// The size of the stack buffer used by CopyFileByName.
constexpr size_t kCopyBlock = 4096;

// Only ASCII A to Z fold to lower case; every other byte, UTF-8 included, is compared as it is.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool IsFolder(const char* folder, const dirent* entry) {
    // d_type is used when the system fills it in; only unknown or link entries cost a stat.
    if (entry->d_type == DT_DIR) return true;
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) return false;
    // Links count by what they point at, as the system's own listing does.
    std::string path = std::string(folder) + "/" + entry->d_name;
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

double FileExists(const StrVal& name) {
    int fd = OpenExistingForRead(StrValCStr(name));
    // CloseFile skips -1, so a missing file needs no separate branch.
    CloseFile(fd);
    return fd >= 0 ? 1.0 : 0.0;
}

double FileSizeByName(const StrVal& name) {
    int fd = OpenExistingForRead(StrValCStr(name));
    if (fd < 0) return 0.0;
    struct stat st{};
    // Low 32 bits, as the header says: a 5 GiB file reports 1 GiB.
    double size = fstat(fd, &st) == 0 ? static_cast<double>(static_cast<uint32_t>(st.st_size)) : 0.0;
    CloseFile(fd);
    return size;
}

void DeleteFileByName(const StrVal& name) { DeleteByName(StrValCStr(name)); }

void CopyFileByName(const StrVal& source, const StrVal& target) {
    int in = OpenExistingForRead(StrValCStr(source));
    if (in < 0) return;
    struct stat from{};
    struct stat to{};
    // The target's host path is resolved before anything is written, so its device and inode can
    // be compared with those of the open source.
    std::string targetPath = HostPathForRead(StrValCStr(target));
    // The source is open and the target would be deleted first: a copy onto
    // the same file would empty it. The system this mirrors refuses that.
    if (fstat(in, &from) != 0 ||
        (!targetPath.empty() && stat(targetPath.c_str(), &to) == 0 && to.st_dev == from.st_dev &&
         to.st_ino == from.st_ino)) {
        CloseFile(in);
        return;
    }
    // Under the default rules CreateForWrite deletes the old target first, so this must come after
    // the same-file check.
    int out = CreateForWrite(StrValCStr(target));
    if (out < 0) {
        CloseFile(in);
        return;
    }
    char block[kCopyBlock];
    // The size is taken once from fstat. Bytes the source gains during the copy are not copied,
    // and a source that shrinks makes ReadFully fail.
    uint64_t left = static_cast<uint64_t>(from.st_size);
    bool copied = true;
    while (left > 0 && copied) {
        size_t n = left < kCopyBlock ? static_cast<size_t>(left) : kCopyBlock;
        copied = ReadFully(in, block, n) && WriteFully(out, block, n);
        left -= n;
    }
    CloseFile(in);
    CloseFile(out);
    // The partial target is deleted by name only after both descriptors are closed.
    if (!copied) DeleteByName(StrValCStr(target));
}

StrVal GetCurrentDir() {
    // A folder of any length is reported whole.
    char* folder = getcwd(nullptr, 0);
    std::string text = folder ? folder : "";
    std::free(folder);
    // Backslashes become '/' and a trailing '/' is ensured: "/home/x" gives "/home/x/". A failed
    // getcwd gives "/".
    for (char& c : text)
        if (c == '\\') c = '/';
    if (text.empty() || text.back() != '/') text += '/';
    return StrVal(text.c_str());
}

double SetCurrentDir(const StrVal& folder) {
    return ChangeFolder(StrValCStr(folder)) ? 1.0 : 0.0;
}

void ToForwardSlashes(StrVal& text) {
    // Works in place up to StrValLength and does not stop at a zero byte.
    for (int32_t i = 0; i < StrValLength(text); ++i)
        if (text.buffer[i] == '\\') text.buffer[i] = '/';
}

double WildcardMatch(const char* pattern, const char* name) {
    const char* p = pattern;
    const char* n = name;
    const char* starPattern = nullptr;  // pattern just behind the last '*'
    const char* starName = nullptr;     // where that '*' began absorbing
    // One backtracking point: a mismatch after a '*' restarts the pattern just behind it, one name
    // character further on. For "*.txt" against "a.b.txt", '.' first matches at index 1, 'b' fails
    // against 't', and the retry at index 3 matches the rest.
    while (*n != 0) {
        if (*p == '*') {
            while (*p == '*') ++p;
            if (*p == 0) return 1.0;
            starPattern = p;
            starName = n;
            continue;
        }
        // '?' needs a name character other than '.'. A literal needs the pattern not to have
        // ended, so an exhausted pattern facing more name is a mismatch.
        bool same = (*p == '?') ? *n != '.' : (*p != 0 && LowerAscii(*p) == LowerAscii(*n));
        if (same) {
            ++p;
            ++n;
            continue;
        }
        if (starPattern == nullptr) return 0.0;
        // The last '*' absorbs one more character.
        n = ++starName;
        p = starPattern;
    }
    while (*p == '*') ++p;
    return *p == 0 ? 1.0 : 0.0;
}

double ListDirectory(const StrVal& pattern, StrArray& out) {
    GrowArray<StrVal> folders(128, 512);
    GrowArray<StrVal> files(128, 512);
    DIR* dir = opendir(".");
    if (dir == nullptr) {
        // When the current folder cannot be opened, out is filled through StrArrayFill with 0 and
        // null, and the result is 0.
        StrArrayFill(out, 0, nullptr);
        return 0.0;
    }
    while (const dirent* entry = readdir(dir)) {
        // Folders are taken whatever the pattern; only files are filtered by it.
        if (IsFolder(".", entry)) {
            folders.Append(StrVal(entry->d_name));
        } else if (WildcardMatch(StrValCStr(pattern), entry->d_name) != 0.0) {
            files.Append(StrVal(entry->d_name));
        }
    }
    closedir(dir);
    // Folders first, then files; the names move into the array.
    StrArrayDim(out, folders.Count() + files.Count(), 0, 0, 0);
    for (int32_t i = 0; i < folders.Count(); ++i) *StrArrayElement(out, i) = std::move(folders[i]);
    for (int32_t i = 0; i < files.Count(); ++i) *StrArrayElement(out, folders.Count() + i) = std::move(files[i]);
    // 3 folders and 5 files give 3 * 65536 + 5 = 196613.
    return static_cast<double>(folders.Count()) * 65536.0 + files.Count();
}
