// POSIX back-end of the host services.
#include "platform/host.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>

namespace host {
namespace {

class SystemClock : public Clock {
public:
    int64_t Counter() override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }
    int64_t Frequency() override { return 1000000000; }
    uint32_t TickMs() override { return static_cast<uint32_t>(Counter() / 1000000); }
    void Sleep(uint32_t ms) override {
        timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
        while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
        }
    }
};

SystemClock systemClock;
Clock* currentClock = &systemClock;

}  // namespace

Clock& GetClock() { return *currentClock; }
void SetClock(Clock* clock) { currentClock = clock ? clock : &systemClock; }

std::string ModuleFileName() {
    char path[1024];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    path[n] = 0;
    std::string result(path);
    for (char& c : result)
        if (c == '/') c = '\\';
    return result;
}

std::string TempFolder() {
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir && *tmpdir) {
        std::string folder(tmpdir);
        if (folder.back() != '/') folder += '/';
        return folder;
    }
    return ProcessTempFolder("/tmp/");
}

namespace {

// The process's fresh folder, once made, and the process that made it (a
// forked child inherits the name but must leave the folder to its parent).
// Never destroyed, so threads that still run at exit can read it.
std::mutex freshLock;
pid_t freshOwner = 0;

std::string& FreshFolder() {
    static std::string* folder = new std::string();
    return *folder;
}

void RemoveFreshFolder() {
    std::lock_guard<std::mutex> hold(freshLock);
    if (FreshFolder().empty() || getpid() != freshOwner) return;
    std::error_code error;
    std::filesystem::remove_all(FreshFolder().substr(0, FreshFolder().size() - 1), error);
}

}  // namespace

std::string ProcessTempFolder(const std::string& shared) {
    // The error log (network thread) and archive extraction (main thread)
    // both ask; one lock keeps them to one folder.
    std::lock_guard<std::mutex> hold(freshLock);
    const bool hadFresh = !FreshFolder().empty();
    std::string folder = PrivateTempFolder(shared, FreshFolder());
    if (!hadFresh && !FreshFolder().empty()) {
        freshOwner = getpid();
        std::atexit(RemoveFreshFolder);
    }
    return folder;
}

std::string PrivateTempFolder(const std::string& shared, std::string& fresh) {
    if (!fresh.empty()) return fresh;
    // The per-user folder is used only when it is a real folder (not a link)
    // that belongs to us and that nobody else can enter.
    const std::string perUser = shared + "spotwen-" + std::to_string(getuid());
    if (mkdir(perUser.c_str(), 0700) == 0 || errno == EEXIST) {
        struct stat st{};
        if (lstat(perUser.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
            (st.st_mode & 077) == 0)
            return perUser + "/";
    }
    // Someone else's folder, a link or a file in its place: a fresh private
    // folder instead, never the shared one, where other users could plant or
    // read the log and the extracted files.
    std::string pattern = perUser + "-XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr) return std::string();
    fresh = pattern + "/";
    return fresh;
}

std::string NativePath(const std::string& enginePath) {
    std::string result(enginePath);
    for (char& c : result)
        if (c == '\\') c = '/';
    return result;
}

bool SetCurrentFolder(const std::string& path) {
    if (path.empty()) return false;
    return chdir(ResolveCase(NativePath(path)).c_str()) == 0;
}

std::string ResolveCase(const std::string& nativePath) {
    if (nativePath.empty() || access(nativePath.c_str(), F_OK) == 0) return nativePath;
    // Walk the components; each missing one is matched without regard to case.
    std::string resolved = nativePath[0] == '/' ? "/" : "";
    size_t pos = nativePath[0] == '/' ? 1 : 0;
    while (pos <= nativePath.size()) {
        size_t slash = nativePath.find('/', pos);
        if (slash == std::string::npos) slash = nativePath.size();
        std::string part = nativePath.substr(pos, slash - pos);
        if (!part.empty()) {
            std::string candidate = resolved + part;
            if (access(candidate.c_str(), F_OK) != 0) {
                DIR* dir = opendir(resolved.empty() ? "." : resolved.c_str());
                if (!dir) return nativePath;
                std::string match;
                while (dirent* entry = readdir(dir)) {
                    if (strcasecmp(entry->d_name, part.c_str()) == 0) {
                        match = entry->d_name;
                        break;
                    }
                }
                closedir(dir);
                if (match.empty()) return nativePath;
                candidate = resolved + match;
            }
            resolved = candidate;
        }
        if (slash < nativePath.size()) resolved += '/';
        pos = slash + 1;
    }
    return resolved;
}

bool DebuggerPresent() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 10, "TracerPid:") == 0) return std::atoi(line.c_str() + 10) != 0;
    }
    return false;
}

void DebuggerOutput(const char* text) {
    // A debugger attached with ptrace reads standard error.
    std::fputs(text ? text : "", stderr);
    std::fflush(stderr);
}

}  // namespace host
