// Plain-file access by engine name for the file channels, the file-system
// commands and the settings table: names use '/' or '\', existing names are
// found without regard to letter case, and every file is a POSIX descriptor.
#pragma once

#include <cstddef>
#include <string>

// Engine file names hold at most this many characters.
constexpr int kMaxFileNameLength = 1023;

// The host path of an engine name: separators turned to '/', the existing
// file (or, for a new file, its existing folder) found without regard to
// case. Empty when the name is empty or longer than kMaxFileNameLength.
std::string HostPathForRead(const char* name);
std::string HostPathForCreate(const char* name);

// Opens an existing file for reading; -1 when it is missing, unreadable or
// a folder (a folder is never a file to open).
int OpenExistingForRead(const char* name);
// Creates the file anew for reading and writing, replacing one that exists.
int CreateReplacing(const char* name);
// The file a write channel or a copy writes: the old file deleted, a new one
// created (the program's rules say which name and which access).
int CreateForWrite(const char* name);
// Makes the folder current; false when the system refuses.
bool ChangeFolder(const char* folder);
// Called after every file channel close (the handheld flushes its card).
void FileChannelClosed();

// How a program finds, creates and closes its files. The rules above are
// the desktop program's and the default; the handheld program installs its
// own (last path component without regard to case, reuse of a file whose
// name differs only in case, a sync after closing). Null restores the default.
struct FileAccessRules {
    std::string (*pathForRead)(const char* name);    // quiet: no trace output
    std::string (*pathForCreate)(const char* name);
    int (*openExistingForRead)(const char* name);
    int (*createForWrite)(const char* name);
    bool (*changeFolder)(const char* folder);
    void (*fileChannelClosed)();
};
void SetFileAccessRules(const FileAccessRules* rules);
// Deletes a file; false when there was nothing to delete or it could not be.
bool DeleteByName(const char* name);

// Whole transfers: false on an error or when fewer bytes moved.
bool ReadFully(int fd, void* data, size_t size);
bool WriteFully(int fd, const void* data, size_t size);
void CloseFile(int fd);

// A fresh file beside the host path target, to be renamed over it: created
// exclusively under a short name, with target's permission bits (never its
// set-id or sticky bits) when it exists, else the default less the umask.
// -1 when none can be made.
int CreateReplacement(const std::string& target, std::string& temporaryPath);
// Replaces the file at a host path with content so that a crash or a full
// disk never loses the old file: the bytes go to a fresh file beside it
// (created exclusively, short name, the old file's permission bits), are synced,
// and the fresh file is renamed over the target. False when nothing changed.
bool ReplaceFileContents(const std::string& target, const std::string& content);
