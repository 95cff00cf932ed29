// Host commands: command-line splitting and joining, starting programs
// without a shell, and the file dialog through a replaceable backend.
#include <dirent.h>
#include <sys/wait.h>

#include "platform/testing/wait_limits.h"
#include "runtime/host_command_line.h"
#include "runtime/host_commands.h"
#include "files_test_support.h"

namespace {

using files_test::FolderTest;
using files_test::PathExists;
using files_test::ReadFileBytes;
using files_test::WriteFileBytes;

using Arguments = std::vector<std::string>;

TEST(HostCommandLine, SplitsAsTheStartedProgramWould) {
    struct Case {
        const char* line;
        Arguments arguments;
    };
    // The rows show the splitting rules. Backslashes are literal unless a quote follows them. 2n
    // backslashes before a quote give n backslashes and the quote toggles quoting, so "a\\" gives
    // a\. 2n+1 backslashes give n and a literal quote. A doubled quote inside quotes gives one
    // quote. Quoted and bare pieces join into one argument. Signs such as > are plain words.
    const Case cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"  \tprog\t a   b  ", {"prog", "a", "b"}},
        {"\"C:\\My Tools\\p.exe\" x", {"C:\\My Tools\\p.exe", "x"}},
        {"p \"a b\" c", {"p", "a b", "c"}},
        {"p a\\\\b \\\\\\\"x", {"p", "a\\\\b", "\\\"x"}},
        {"p \"a\\\\\" b", {"p", "a\\", "b"}},
        {"p \"say \"\"hi\"\"\"", {"p", "say \"hi\""}},
        {"p \"\" x", {"p", "", "x"}},
        {"p ab\"c d\"e", {"p", "abc de"}},
        {"p > out.txt", {"p", ">", "out.txt"}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.arguments, SplitCommandLine(c.line)) << c.line;
}

TEST(HostCommandLine, JoinedArgumentsSplitBackUnchanged) {
    const char* argv[] = {"/path/spotwen", "plain", "two words", "", "tab\there", "quote\"in",
                          "ends\\", "both \\\" mixed\\\\", "C:\\dir\\"};
    const int argc = static_cast<int>(sizeof argv / sizeof argv[0]);
    // Joining leaves out argv[0] and quotes only the arguments that need it. The first 20
    // characters show plain left bare, two words quoted and the empty argument written as a pair
    // of quotes.
    std::string text = JoinCommandArguments(argc, argv);
    EXPECT_EQ("plain \"two words\" \"\"", text.substr(0, 20));
    // The join leaves argv[0] out, so a program name is put back in front before splitting; each
    // argument must come back exactly.
    Arguments back = SplitCommandLine(("program " + text).c_str());
    ASSERT_EQ(static_cast<size_t>(argc), back.size()) << text;
    for (int i = 1; i < argc; ++i) EXPECT_EQ(argv[i], back[i]) << text;
    // With only the program name there is nothing to join.
    EXPECT_EQ("", JoinCommandArguments(1, argv));
    engine.commandLine = StrVal(text.c_str());
    EXPECT_EQ(text, StrValCStr(GetCommandLineText()));
}

using HostRun = FolderTest;

TEST_F(HostRun, WaitsForTheExitCode) {
    double code = -1;
    // With the wait flag set, the exit status 3 is stored through the code pointer.
    EXPECT_EQ(1.0, RunExternalProgram(StrVal("sh -c \"exit 3\""), 1, 0, &code));
    EXPECT_EQ(3.0, code);
    // A child killed by signal 9 reports 128 + 9 = 137.
    EXPECT_EQ(1.0, RunExternalProgram(StrVal("sh -c \"kill -9 $$\""), 1, 1, &code));
    EXPECT_EQ(128.0 + 9, code) << "a signal's end";
    EXPECT_EQ(1.0, RunExternalProgram(StrVal("sh -c \"exit 5\""), 0, 0, &code));
    EXPECT_EQ(0.0, code) << "without waiting the code stays 0";
    code = -1;
    // A program that cannot be started answers 0 and resets the code to 0; an empty command also
    // answers 0.
    EXPECT_EQ(0.0, RunExternalProgram(StrVal("no-such-program-here x"), 1, 0, &code));
    EXPECT_EQ(0.0, code);
    EXPECT_EQ(0.0, RunExternalProgram(StrVal(""), 1, 0, &code));
}

TEST_F(HostRun, NoShellReadsTheText) {
    double code = -1;
    // A shell would create out.txt and run the second command.
    EXPECT_EQ(1.0, RunExternalProgram(StrVal("echo hi > out.txt ; touch made"), 1, 0, &code));
    EXPECT_EQ(0.0, code);
    // Without a shell, > and ; reach echo as plain words, so neither file is made.
    EXPECT_FALSE(PathExists("out.txt"));
    EXPECT_FALSE(PathExists("made"));
    // Arguments arrive whole, quotes removed.
    EXPECT_EQ(1.0, RunExternalProgram(StrVal("touch \"two words\" 'x"), 1, 0, &code));
    EXPECT_TRUE(PathExists("two words"));
    // Only double quotes group words; a single quote stays part of the name.
    EXPECT_TRUE(PathExists("'x"));
}

// The state letter of each child process of this one ("Z" for a child that
// ended and was not reaped).
std::string ChildStates() {
    std::string states;
    DIR* proc = opendir("/proc");
    while (dirent* entry = readdir(proc)) {
        std::string stat = ReadFileBytes(std::string("/proc/") + entry->d_name + "/stat");
        // The state letter and parent id follow the last ')', because the command name in
        // parentheses may itself hold spaces or parentheses. Entries of /proc that are no
        // processes have no such line and are skipped.
        size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == getpid())
            states += state;
    }
    closedir(proc);
    return states;
}

TEST_F(HostRun, ProgramsNotWaitedForLeaveNoZombies) {
    double code = 0;
    for (int i = 0; i < 5; ++i) ASSERT_EQ(1.0, RunExternalProgram(StrVal("true"), 0, 0, &code));
    // Each program ends at once and is reaped: in the end no child is left,
    // neither running (which would only put the check off) nor a zombie.
    EXPECT_TRUE(host::WaitUntil([] { return ChildStates().empty(); }, host::kHappensWithinMs, 50))
        << "children left, by state: " << ChildStates();
}

// Records what the command asked of the dialog and answers a fixed name.
class FakeDialog : public FileDialogBackend {
public:
    // Records each call as open; or save; and keeps the filters and starting folder it was given.
    // It then moves to /, so the tests can see whether RequestFileName puts the folder back.
    std::string Run(bool openDialog, const std::vector<FileDialogFilter>& filters,
                    const std::string& folder) override {
        calls += openDialog ? "open;" : "save;";
        seenFilters = filters;
        seenFolder = folder;
        // A dialog may leave the process in another folder.
        if (chdir("/") != 0) calls += "chdir failed;";
        return answer;
    }
    std::string answer;
    std::string calls;
    std::vector<FileDialogFilter> seenFilters;
    std::string seenFolder;
};

// A global, because the window-step lambdas capture nothing and reach the trace only through it.
std::string* windowTrace = nullptr;

class HostDialog : public FolderTest {
protected:
    void SetUp() override {
        FolderTest::SetUp();
        SetFileDialogBackend(&dialog);
        windowTrace = &dialog.calls;
        // The hide and restore steps are traced in the same string as the dialog calls, so their
        // order around the dialog can be checked.
        SetFileDialogWindowSteps([] { *windowTrace += "hide;"; }, [] { *windowTrace += "restore;"; });
    }
    void TearDown() override {
        SetFileDialogBackend(nullptr);
        SetFileDialogWindowSteps(nullptr, nullptr);
        FolderTest::TearDown();
    }
    FakeDialog dialog;
};

TEST_F(HostDialog, AsksForFiltersAndAnswersWithForwardSlashes) {
    dialog.answer = "C:\\games\\saves\\one.sav";
    // The filter text alternates descriptions and patterns separated by |, and a pattern may list
    // several wildcards joined by ;.
    StrVal chosen = RequestFileName(1, StrVal("Saved games|*.sav|All files|*.*;*"));
    // Backslashes in the answer come back as forward slashes.
    EXPECT_STREQ("C:/games/saves/one.sav", StrValCStr(chosen));
    EXPECT_EQ("hide;open;restore;", dialog.calls);
    ASSERT_EQ(2u, dialog.seenFilters.size());
    EXPECT_EQ("Saved games", dialog.seenFilters[0].description);
    EXPECT_EQ("*.sav", dialog.seenFilters[0].pattern);
    EXPECT_EQ("All files", dialog.seenFilters[1].description);
    EXPECT_EQ("*.*;*", dialog.seenFilters[1].pattern);
    char* here = getcwd(nullptr, 0);
    // The dialog starts in the process's current folder.
    EXPECT_EQ(here, dialog.seenFolder);
    char* after = getcwd(nullptr, 0);
    // The dialog moved to /, yet the current folder is back afterwards.
    EXPECT_STREQ(here, after) << "the folder is restored";
    std::free(after);
    std::free(here);
}

TEST_F(HostDialog, CancelAndOddFilters) {
    dialog.answer = "";
    // An empty answer counts as cancel and gives the text NO_FILE; an empty filter text passes no
    // filters.
    EXPECT_STREQ("NO_FILE", StrValCStr(RequestFileName(0, StrVal(""))));
    EXPECT_EQ("hide;save;restore;", dialog.calls);
    EXPECT_TRUE(dialog.seenFilters.empty());
    // A description without a pattern ends the list; an overlong text is cut.
    dialog.answer = "/x";
    // Lonely has no pattern after it, so only the Text filter is passed.
    RequestFileName(0, StrVal("Text|*.txt|Lonely"));
    EXPECT_EQ(1u, dialog.seenFilters.size());
    std::string longFilter;
    for (int i = 0; i < 200; ++i) longFilter += "d" + std::to_string(i) + "|*.p|";
    RequestFileName(1, StrVal(longFilter.c_str()));
    size_t listed = 0;
    // Each description and pattern is counted with one terminator. The sum must fit within the cut
    // text, while more than a hundred whole filters still get through.
    for (const FileDialogFilter& f : dialog.seenFilters) listed += f.description.size() + f.pattern.size() + 2;
    EXPECT_LE(listed, 1023u) << "1022 text bytes and their terminators";
    EXPECT_GT(dialog.seenFilters.size(), 100u);
    // A name longer than the dialog's field fails as a cancel does.
    dialog.answer = "/" + std::string(300, 'n');
    EXPECT_STREQ("NO_FILE", StrValCStr(RequestFileName(1, StrVal(""))));
}

using HostZenity = FolderTest;

TEST_F(HostZenity, RunsWithoutAShell) {
    // A stand-in zenity on PATH records its arguments and picks a file.
    WriteFileBytes("zenity",
                   "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > zenity-args\n"
                   "printf '/picked/it.png\\n'\n");
    ASSERT_EQ(0, chmod("zenity", 0755));
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // Putting the scratch folder first on PATH makes the script the zenity that RequestFileName
    // finds.
    setenv("PATH", (folder_ + ":" + oldPath).c_str(), 1);
    StrVal chosen = RequestFileName(0, StrVal("Pictures|*.png;*.bmp"));
    EXPECT_STREQ("/picked/it.png", StrValCStr(chosen));
    std::string args = ReadFileBytes("zenity-args");
    // A save request (mode 0) passes --save and a starting --filename.
    EXPECT_NE(std::string::npos, args.find("--file-selection\n--save\n--filename="));
    // The filter reaches zenity as description | patterns, with the ; between the patterns turned
    // into a space.
    EXPECT_NE(std::string::npos, args.find("--file-filter=Pictures | *.png *.bmp\n"));
    // Without zenity the dialog answers as cancelled.
    ASSERT_EQ(0, mkdir("empty", 0700));
    // A PATH that holds only an empty folder leaves no zenity to be found.
    setenv("PATH", (folder_ + "/empty").c_str(), 1);
    EXPECT_STREQ("NO_FILE", StrValCStr(RequestFileName(1, StrVal(""))));
    setenv("PATH", oldPath.c_str(), 1);
}

}  // namespace
