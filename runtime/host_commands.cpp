// Host commands over POSIX process calls. Programs start through
// posix_spawnp with an argument vector, so no shell ever reads the text.
#include "runtime/host_commands.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/host.h"
#include "runtime/convert.h"
#include "runtime/engine_state.h"
#include "runtime/host_command_line.h"

extern char** environ;

namespace {

constexpr size_t kFilterBufferSize = 1024;
// The dialog's file-name field holds this many characters with its terminator.
constexpr size_t kDialogNameLimit = 260;

ProgramRunner installedRunner = nullptr;
FileNameRequest installedRequest = nullptr;

// Starts argv[0] with argv, no descriptor of ours inherited but the given
// standard output (-1 keeps ours). Returns the pid, or -1.
pid_t SpawnDirect(const std::vector<std::string>& arguments, int standardOutput) {
    if (arguments.empty() || arguments[0].empty()) return -1;
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (standardOutput >= 0) posix_spawn_file_actions_adddup2(&actions, standardOutput, STDOUT_FILENO);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
    pid_t pid = -1;
    int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

// Waits for the program's end: its exit status, or 128 + the ending signal.
uint32_t WaitForExit(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return 0;
    }
    if (WIFEXITED(status)) return static_cast<uint32_t>(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return 128u + static_cast<uint32_t>(WTERMSIG(status));
    return 0;
}

// Runs zenity's file selection when the system has it; a missing zenity, a
// missing display or a cancel all answer "".
class ZenityDialog : public FileDialogBackend {
public:
    std::string Run(bool openDialog, const std::vector<FileDialogFilter>& filters,
                    const std::string& folder) override {
        std::vector<std::string> arguments = {"zenity", "--file-selection"};
        if (!openDialog) arguments.push_back("--save");
        if (!folder.empty()) arguments.push_back("--filename=" + folder + (folder.back() == '/' ? "" : "/"));
        for (const FileDialogFilter& filter : filters) {
            std::string patterns = filter.pattern;
            for (char& c : patterns)
                if (c == ';') c = ' ';
            arguments.push_back("--file-filter=" + filter.description + " | " + patterns);
        }
        int pipeEnds[2] = {-1, -1};
        if (pipe2(pipeEnds, O_CLOEXEC) != 0) return std::string();
        pid_t pid = SpawnDirect(arguments, pipeEnds[1]);
        close(pipeEnds[1]);
        std::string chosen;
        char piece[512];
        for (;;) {
            ssize_t n = read(pipeEnds[0], piece, sizeof piece);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            if (chosen.size() < 65536) chosen.append(piece, static_cast<size_t>(n));
        }
        close(pipeEnds[0]);
        if (pid < 0 || WaitForExit(pid) != 0) return std::string();
        while (!chosen.empty() && (chosen.back() == '\n' || chosen.back() == '\r')) chosen.pop_back();
        return chosen;
    }
};

ZenityDialog zenityDialog;
FileDialogBackend* dialogBackend = &zenityDialog;
FileDialogWindowStep hideForDialog = nullptr;
FileDialogWindowStep restoreAfterDialog = nullptr;

// The filter text as the dialog's list: '|' separates descriptions and
// patterns; a text too long for the 1024-byte list is cut.
std::vector<FileDialogFilter> ParseFilter(const StrVal& filter) {
    char list[kFilterBufferSize] = {};
    size_t length = static_cast<size_t>(StrValLength(filter));
    if (length > kFilterBufferSize - 2) length = kFilterBufferSize - 2;
    std::memcpy(list, StrValCStr(filter), length);
    for (size_t i = 0; i < length; ++i)
        if (list[i] == '|') list[i] = 0;
    std::vector<FileDialogFilter> filters;
    size_t at = 0;
    // The list ends at an empty text: two zero bytes in a row.
    while (at < kFilterBufferSize && list[at] != 0) {
        FileDialogFilter entry;
        entry.description = list + at;
        at += entry.description.size() + 1;
        if (at >= kFilterBufferSize || list[at] == 0) break;
        entry.pattern = list + at;
        at += entry.pattern.size() + 1;
        filters.push_back(entry);
    }
    return filters;
}

std::string CurrentFolder() {
    char* folder = getcwd(nullptr, 0);
    std::string text = folder ? folder : "";
    std::free(folder);
    return text;
}

}  // namespace

void SetHostCommandOverrides(ProgramRunner runner, FileNameRequest request) {
    installedRunner = runner;
    installedRequest = request;
}

void SetFileDialogBackend(FileDialogBackend* backend) { dialogBackend = backend ? backend : &zenityDialog; }

void SetFileDialogWindowSteps(FileDialogWindowStep hide, FileDialogWindowStep restore) {
    hideForDialog = hide;
    restoreAfterDialog = restore;
}

StrVal RequestFileName(double openFlag, const StrVal& filter) {
    if (installedRequest) return installedRequest(openFlag, filter);
    std::vector<FileDialogFilter> filters = ParseFilter(filter);
    std::string folder = CurrentFolder();
    if (hideForDialog) hideForDialog();
    std::string chosen = dialogBackend->Run(DoubleToFlag(openFlag), filters, folder);
    // The dialog may have moved the current folder.
    if (!folder.empty()) host::SetCurrentFolder(folder);
    if (restoreAfterDialog) restoreAfterDialog();
    // A name the dialog's field cannot hold fails the dialog, as a cancel does.
    if (chosen.empty() || chosen.size() >= kDialogNameLimit) return StrVal("NO_FILE");
    for (char& c : chosen)
        if (c == '\\') c = '/';
    return StrVal(chosen.c_str());
}

double RunExternalProgram(const StrVal& command, double wait, double show, double* exitCode) {
    if (installedRunner) return installedRunner(command, wait, show, exitCode);
    if (exitCode) *exitCode = 0.0;
    std::vector<std::string> arguments = SplitCommandLine(StrValCStr(command));
    if (!arguments.empty()) {
        for (char& c : arguments[0])
            if (c == '\\') c = '/';
    }
    pid_t pid = SpawnDirect(arguments, -1);
    if (pid < 0) return 0.0;
    if (DoubleToFlag(wait)) {
        uint32_t code = WaitForExit(pid);
        if (exitCode) *exitCode = static_cast<double>(code);
    } else {
        // Nobody waits for it: a small thread reaps it so it leaves no zombie.
        std::thread([pid] { WaitForExit(pid); }).detach();
    }
    return 1.0;
}

StrVal GetCommandLineText() { return engine.commandLine; }
