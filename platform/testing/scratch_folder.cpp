// ScratchFolder: making, entering, leaving and removing a test's own folder.
#include "platform/testing/scratch_folder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace host {

namespace {

// Tests point TMPDIR into their own scratch folders, so the base is the value
// the process started with, else /tmp.
const std::string& StartTempFolder() {
    static const std::string folder = [] {
        const char* dir = std::getenv("TMPDIR");
        std::error_code error;
        if (dir && *dir && std::filesystem::is_directory(dir, error)) return std::string(dir);
        return std::string("/tmp");
    }();
    return folder;
}

// Read before main, before any test can change TMPDIR.
[[maybe_unused]] const std::string& startTempFolder = StartTempFolder();

std::runtime_error Failure(const std::string& what, const std::string& path) {
    return std::runtime_error("scratch folder: cannot " + what + " " + path + ": " + std::strerror(errno));
}

}  // namespace

ScratchFolder::ScratchFolder(const std::string& prefix, Enter enter) {
    std::string pattern = StartTempFolder() + "/" + prefix + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) throw Failure("make", pattern);
    folder_ = buffer.data();
    owner_ = getpid();
    if (enter == Enter::kNo) return;
    std::error_code error;
    previous_ = std::filesystem::current_path(error).string();
    if (error || chdir(folder_.c_str()) != 0) {
        previous_.clear();
        const std::runtime_error failure = Failure("enter", folder_);
        std::filesystem::remove_all(folder_, error);
        throw failure;
    }
}

ScratchFolder::~ScratchFolder() {
    if (getpid() != owner_) return;
    if (!previous_.empty() && chdir(previous_.c_str()) != 0)
        std::fprintf(stderr, "scratch folder: cannot return to %s\n", previous_.c_str());
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
    if (error) std::fprintf(stderr, "scratch folder: cannot remove %s: %s\n", folder_.c_str(), error.message().c_str());
}

}  // namespace host
