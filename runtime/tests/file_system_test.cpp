// File-system commands: wildcard rows, listing, copy, sizes and folders.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <set>

#include "runtime/file_system.h"
#include "runtime/file_system_access.h"
#include "files_test_support.h"

namespace {

using files_test::FolderTest;
using files_test::PathExists;
using files_test::ReadFileBytes;
using files_test::WriteFileBytes;

TEST(FileSystemWildcard, MatchesThePatternRows) {
    struct Case {
        const char* pattern;
        const char* name;
        double match;
    };
    // The rows show the matching rules. Letter case is ignored. A ? takes exactly one character
    // that is not a dot, so a?c refuses a.c. A * may match nothing, or runs that contain dots. The
    // pattern must reach the name's end, so *.png refuses a.png.bak. An empty pattern matches only
    // an empty name.
    const Case cases[] = {
        {"*.png", "a.png", 1},   {"*.png", "B.PNG", 1},  {"*.png", "c.txt", 0},
        {"?.png", ".png", 0},    {"?.png", "x.png", 1},  {"a*b", "ab", 1},
        {"a*b", "axb", 1},       {"a*b", "axyzb", 1},    {"a*b", "abx", 0},
        {"*", "noext", 1},       {"*", ".hidden", 1},    {"**", "x", 1},
        {"", "x", 0},            {"x", "", 0},           {"", "", 1},
        {"*", "", 1},            {"a?c", "a.c", 0},      {"a?c", "abc", 1},
        {"*.*", "a.b.c", 1},     {"*b*c", "abxbc", 1},   {"*b*c", "abxb", 0},
        {"A*Z", "abcz", 1},      {"*.png", "a.png.bak", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.match, WildcardMatch(c.pattern, c.name)) << c.pattern << " / " << c.name;
}

using FileSystemListing = FolderTest;

// Collects the texts of the elements from through to - 1 and sorts them, since the listing order
// within each group is arbitrary.
std::vector<std::string> Names(StrArray& names, int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i < to; ++i) out.push_back(StrValCStr(*StrArrayElement(names, i)));
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(FileSystemListing, FoldersFirstThenMatchingFiles) {
    ASSERT_EQ(0, mkdir("gfx", 0700));
    for (const char* name : {"a.png", "B.PNG", "c.txt"}) WriteFileBytes(name, "x");
    ASSERT_EQ(0, symlink("gfx", "linked"));
    ASSERT_EQ(0, symlink("c.txt", "d.png"));
    StrArray names;
    // The answer packs two counts: folders times 65536 plus matching files. Here that is 4 folders
    // (., .., gfx and the link to it) and 3 files. The link d.png points to a file and counts as a
    // matching file, and B.PNG matches despite its case.
    EXPECT_EQ(4 * 65536 + 3, ListDirectory(StrVal("*.png"), names));
    ASSERT_EQ(7.0, StrArrayDimSize(names, 0));
    ASSERT_EQ(1, names.dimensionCount);
    // The system's order is arbitrary, so each group is compared as a set.
    EXPECT_EQ((std::vector<std::string>{".", "..", "gfx", "linked"}), Names(names, 0, 4));
    EXPECT_EQ((std::vector<std::string>{"B.PNG", "a.png", "d.png"}), Names(names, 4, 7));
    // An empty pattern still lists the folders, so the answer is 4 * 65536 with no files after
    // them.
    EXPECT_EQ(4 * 65536, ListDirectory(StrVal(""), names)) << "an empty pattern matches no file";
    EXPECT_EQ(4.0, StrArrayDimSize(names, 0));
    EXPECT_EQ(std::vector<std::string>{}, Names(names, 4, 4));
}

TEST_F(FileSystemListing, ALargeFolder) {
    std::vector<std::string> folders = {".", ".."};
    std::vector<std::string> files;
    for (int i = 0; i < 200; ++i) {
        folders.push_back("dir" + std::to_string(i));
        ASSERT_EQ(0, mkdir(folders.back().c_str(), 0700));
    }
    for (int i = 0; i < 20000; ++i) {
        files.push_back("file" + std::to_string(i) + ".dat");
        const int fd = open(files.back().c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        close(fd);
        if (i % 4 == 0) WriteFileBytes("other" + std::to_string(i) + ".txt", "");
    }
    StrArray names;
    // 200 folders plus . and .. give 202 * 65536, and there are 20000 .dat files. The 5000 .txt
    // files do not match and are left out.
    ASSERT_EQ(202.0 * 65536 + 20000, ListDirectory(StrVal("*.dat"), names));
    ASSERT_EQ(20202.0, StrArrayDimSize(names, 0));
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(folders, Names(names, 0, 202));
    EXPECT_EQ(files, Names(names, 202, 20202));
}

TEST_F(FileSystemListing, AFolderThatCannotBeReadGivesNothing) {
    ASSERT_EQ(0, mkdir("locked", 0700));
    ASSERT_EQ(0, chdir("locked"));
    // Mode 0300 keeps the write and search rights but takes away reading, so the folder cannot be
    // listed.
    ASSERT_EQ(0, chmod(".", 0300));
    StrArray names;
    // The array is filled first, so the test shows that a failed listing also empties it.
    StrArrayFill(names, 1, std::vector<StrVal>{StrVal("old")}.data());
    double result = ListDirectory(StrVal("*"), names);
    // The rights are restored before any skip or check, so the scratch folder can still be
    // removed.
    chmod(".", 0700);
    if (getuid() == 0) GTEST_SKIP() << "root reads every folder";
    EXPECT_EQ(0.0, result);
    EXPECT_EQ(0.0, StrArrayDimSize(names, 0));
}

using FileSystemFiles = FolderTest;

TEST_F(FileSystemFiles, ExistsAndSize) {
    WriteFileBytes("empty", "");
    WriteFileBytes("Five.bin", "12345");
    ASSERT_EQ(0, mkdir("folder", 0700));
    // A missing file and an empty file both have size 0, so only FileExists tells them apart.
    EXPECT_EQ(0.0, FileSizeByName(StrVal("missing")));
    EXPECT_EQ(0.0, FileSizeByName(StrVal("empty")));
    EXPECT_EQ(0.0, FileExists(StrVal("missing")));
    EXPECT_EQ(1.0, FileExists(StrVal("empty")));
    // Names are found regardless of letter case, here Five.bin as five.BIN.
    EXPECT_EQ(5.0, FileSizeByName(StrVal("five.BIN")));
    EXPECT_EQ(0.0, FileExists(StrVal("folder")));
    EXPECT_EQ(0.0, FileExists(StrVal(std::string(2000, 'n').c_str()))) << "overlong names are refused";
    DeleteFileByName(StrVal("FIVE.bin"));
    EXPECT_EQ(0.0, FileExists(StrVal("Five.bin")));
    // Deleting a file that does not exist gives no error.
    DeleteFileByName(StrVal("missing"));
}

TEST_F(FileSystemFiles, CopyInBlocksAndEdgeCases) {
    std::string big(10000, 0);
    // i * 7 cast to char repeats every 256 bytes and includes zero bytes, so a copy that stopped
    // at a zero byte would show.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    WriteFileBytes("big.bin", big);
    WriteFileBytes("empty", "");
    WriteFileBytes("target", "untouched");
    CopyFileByName(StrVal("big.bin"), StrVal("copy.bin"));
    EXPECT_EQ(big, ReadFileBytes("copy.bin"));
    CopyFileByName(StrVal("empty"), StrVal("copy.bin"));
    // An empty source still leaves the target existing and empty.
    EXPECT_TRUE(PathExists("copy.bin"));
    EXPECT_EQ("", ReadFileBytes("copy.bin"));
    // A missing source leaves an existing target as it was.
    CopyFileByName(StrVal("missing"), StrVal("target"));
    EXPECT_EQ("untouched", ReadFileBytes("target"));
    // A copy onto itself, by the same or another spelling, keeps the file.
    CopyFileByName(StrVal("big.bin"), StrVal("big.bin"));
    CopyFileByName(StrVal("big.bin"), StrVal("BIG.BIN"));
    CopyFileByName(StrVal("big.bin"), StrVal("./big.bin"));
    EXPECT_EQ(big, ReadFileBytes("big.bin"));
    ASSERT_EQ(0, mkdir("Sub", 0700));
    // The backslash becomes a folder separator, and sub finds the folder Sub.
    CopyFileByName(StrVal("big.bin"), StrVal("sub\\big.bin"));
    EXPECT_EQ(big, ReadFileBytes("Sub/big.bin")) << "'\\' separators and letter case of folders";
}

TEST_F(FileSystemFiles, AFailedCopyLeavesNoTarget) {
    WriteFileBytes("big.bin", std::string(10000, 'b'));
    // The copy runs in a child process, so the file size limit never applies to the test process.
    pid_t child = fork();
    if (child == 0) {
        // The disk "fills up" after 5000 bytes.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{5000, 5000};
        // With SIGXFSZ ignored, a write past the 5000-byte limit fails with an error instead of
        // killing the child, so the copy sees a failed write.
        setrlimit(RLIMIT_FSIZE, &limit);
        CopyFileByName(StrVal("big.bin"), StrVal("copy.bin"));
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    // The half-written copy must be gone, and the source must be whole.
    EXPECT_FALSE(PathExists("copy.bin"));
    EXPECT_EQ(10000u, ReadFileBytes("big.bin").size());
}

TEST_F(FileSystemFiles, AReplacementKeepsOnlyThePermissionBits) {
    // Saved settings, slot files and downloads replace a file through a fresh
    // one; the user's set-id and sticky bits must not pass to new contents.
    struct Case {
        mode_t oldMode;
        mode_t expected;
    };
    // Only the nine permission bits carry over: 04755 loses set-user-id and becomes 0755, 02750
    // loses set-group-id and becomes 0750, and 01644 loses sticky and becomes 0644.
    const Case cases[] = {{0640, 0640}, {0755, 0755}, {04755, 0755}, {02750, 0750}, {01644, 0644}, {07777, 0777}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oldMode);
        WriteFileBytes("kept.dat", "old");
        ASSERT_EQ(0, chmod("kept.dat", c.oldMode));
        ASSERT_TRUE(ReplaceFileContents("kept.dat", "new"));
        EXPECT_EQ("new", ReadFileBytes("kept.dat"));
        struct stat st{};
        ASSERT_EQ(0, stat("kept.dat", &st));
        EXPECT_EQ(c.expected, st.st_mode & 07777);
        unlink("kept.dat");
    }
}

using FileSystemFolders = FolderTest;

TEST_F(FileSystemFolders, CurrentFolderWithForwardSlashes) {
    ASSERT_EQ(0, mkdir("Gfx", 0700));
    // realpath resolves any links in the scratch path, so it can be compared with GetCurrentDir's
    // answer.
    char* real = realpath(".", nullptr);
    std::string here = real;
    std::free(real);
    // The answer carries a trailing slash; for the root folder it is the single slash.
    EXPECT_EQ(here + "/", std::string(StrValCStr(GetCurrentDir())));
    // GFX finds the folder Gfx, since letter case is ignored.
    EXPECT_EQ(1.0, SetCurrentDir(StrVal("GFX")));
    EXPECT_EQ(here + "/Gfx/", std::string(StrValCStr(GetCurrentDir())));
    EXPECT_EQ(0.0, SetCurrentDir(StrVal("nowhere")));
    EXPECT_EQ(1.0, SetCurrentDir(StrVal("/")));
    EXPECT_STREQ("/", StrValCStr(GetCurrentDir()));
    StrVal path("a\\b\\c/d");
    ToForwardSlashes(path);
    EXPECT_STREQ("a/b/c/d", StrValCStr(path));
    // Replacing separators leaves the length unchanged.
    EXPECT_EQ(7, StrValLength(path));
}

}  // namespace
