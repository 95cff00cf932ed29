// The handheld program's command line and the program-folder lookup that
// start-up and the program end both run.
#include "handheld/program/program_folder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The link target is read into this many bytes; a target that fills them
// may have been cut, so it does not count.
constexpr size_t kLinkBytes = 512;
// The folder text holds at most this many characters.
constexpr size_t kFolderBytes = 1024;

}  // namespace

std::string JoinProgramArguments(int argc, const char* const* argv) {
    std::string text;
    for (int i = 0; i < argc; ++i) {
        text += argv[i] ? argv[i] : "";
        text += ' ';
    }
    return text;
}

std::string CutAtLastSeparator(const std::string& path) {
    for (size_t i = path.size(); i > 1; --i) {
        const char c = path[i - 1];
        if (c == '/' || c == '\\') return path.substr(0, i - 1);
    }
    return path;
}

std::string ProgramFolderFrom(bool linkRead, const std::string& linkTarget, const char* underscore) {
    std::string folder;
    if (linkRead) {
        folder = linkTarget;
        std::printf("exepath via /proc/ = %s\n", folder.c_str());
    } else {
        std::printf("exepath via /proc/ failed\n");
        // realpath allocates its answer, so no path from the environment can
        // overrun a buffer; one too long for the folder text is not used.
        char* resolved = underscore ? realpath(underscore, nullptr) : nullptr;
        if (resolved && resolved[0] != 0 && std::string(resolved).size() < kFolderBytes) {
            std::printf("getenv(\"_\") returns: %s\n", resolved);
            folder = resolved;
        } else {
            std::printf("exepath totally failed\n");
            folder = "./";
        }
        std::free(resolved);
    }
    return CutAtLastSeparator(folder);
}

bool ChangeFolderReported(const std::string& shown, const std::string& actual) {
    const bool changed = chdir(actual.c_str()) == 0;
    std::printf("chdir(\"%s\") = %d\n", shown.c_str(), changed ? 1 : 0);
    return changed;
}

std::string MakeProgramFolderCurrent() {
    std::printf("get pid\n");
    char linkName[64] = {0};
    std::snprintf(linkName, sizeof linkName, "/proc/%d/exe", static_cast<int>(getpid()));
    std::printf("read link\n");
    char target[kLinkBytes] = {0};
    const ssize_t length = readlink(linkName, target, sizeof target);
    const bool linkRead = length > 0 && static_cast<size_t>(length) < sizeof target;
    const std::string linkTarget = linkRead ? std::string(target, static_cast<size_t>(length)) : std::string();
    std::string folder = ProgramFolderFrom(linkRead, linkTarget, std::getenv("_"));
    ChangeFolderReported(folder, folder);
    return folder;
}
