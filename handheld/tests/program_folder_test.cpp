// The handheld command line and the program-folder lookup with its fallbacks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "handheld/program/program_folder.h"

namespace {

// Zero arguments give an empty string. An empty argument still adds its blank, leaving two blanks
// in a row.
TEST(HandheldStartupCommandLine, EveryArgumentIsFollowedByOneBlank) {
    struct Case {
        std::vector<const char*> args;
        const char* joined;
    };
    const Case cases[] = {
        {{}, ""},
        {{"./game"}, "./game "},
        {{"./game", "-x"}, "./game -x "},
        // An argument with blanks cannot be told apart from two arguments.
        {{"./game", "a b"}, "./game a b "},
        {{"./game", ""}, "./game  "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinProgramArguments(static_cast<int>(c.args.size()), c.args.data()), c.joined);
}

// Both '/' and '\\' count as separators. A separator at index 0 is not cut, so "/game" stays
// whole. Text without a separator is returned unchanged.
TEST(HandheldStartupFolder, LinkTargetsAreCutAtTheirLastSeparator) {
    struct Case {
        const char* target;
        const char* folder;
    };
    const Case cases[] = {
        {"/mnt/sd/games/game", "/mnt/sd/games"},
        {"/game", "/game"},  // the only separator is the first character
        {"game", "game"},
        {"/a\\b", "/a"},
        {"./", "."},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        // With true, the folder comes from the target. Each call prints the target on one line.
        EXPECT_EQ(ProgramFolderFrom(true, c.target, nullptr), c.folder);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("exepath via /proc/ = ") + c.target + "\n");
    }
}

// With false, the fallback resolves the third argument to a real path and cuts it. If that yields
// nothing, the result is ".".
TEST(HandheldStartupFolder, FallsBackToTheShellVariableThenToTheCurrentFolder) {
    char buffer[4096] = {0};
    ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
    const std::string here = buffer;

    testing::internal::CaptureStdout();
    // realpath needs an existing file: the folder itself stands for one.
    EXPECT_EQ(ProgramFolderFrom(false, "", here.c_str()), CutAtLastSeparator(here));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "exepath via /proc/ failed\ngetenv(\"_\") returns: " + here + "\n");

    // A null, empty or non-existent third argument each reaches the final "." with the "totally
    // failed" message.
    for (const char* underscore : {static_cast<const char*>(nullptr), "", "/no/such/program/anywhere"}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(ProgramFolderFrom(false, "", underscore), ".");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "exepath via /proc/ failed\nexepath totally failed\n");
    }
}

TEST(HandheldStartupFolder, ChangingFolderReportsSuccessAsOneAndFailureAsZero) {
    char buffer[4096] = {0};
    ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
    testing::internal::CaptureStdout();
    // The first argument is only printed and the second is the folder changed to, so the failing
    // call prints "/game".
    EXPECT_TRUE(ChangeFolderReported(".", "."));
    EXPECT_FALSE(ChangeFolderReported("/game", "/no/such/folder/game"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "chdir(\".\") = 1\nchdir(\"/game\") = 0\n");
    char after[4096] = {0};
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(after, buffer);  // a failed change leaves the folder alone
}

// The expected folder is worked out independently from /proc/self/exe.
TEST(HandheldStartupFolder, TheRunningProgramFindsItsOwnFolder) {
    char buffer[4096] = {0};
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    ASSERT_GT(length, 0);
    char before[4096] = {0};
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    testing::internal::CaptureStdout();
    const std::string folder = MakeProgramFolderCurrent();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(folder, CutAtLastSeparator(buffer));
    EXPECT_NE(out.find("get pid\nread link\nexepath via /proc/ = "), std::string::npos);
    EXPECT_NE(out.find("chdir(\"" + folder + "\") = 1\n"), std::string::npos);
    char now[4096] = {0};
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    EXPECT_EQ(std::string(now), folder);
    // The original folder is restored so later tests run where they began.
    ASSERT_EQ(chdir(before), 0);
}

}  // namespace
