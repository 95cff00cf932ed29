// The temporary folder: the per-user folder only when it is ours alone, else
// a fresh private folder, never the shared folder itself.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/host.h"
#include "platform/testing/scratch_folder.h"

namespace {

// A folder that belongs to uid alone: a real folder, mode 0700.
void ExpectPrivateFolder(const std::string& folder, uid_t uid) {
    ASSERT_FALSE(folder.empty());
    ASSERT_EQ('/', folder.back());
    struct stat st{};
    // lstat rather than stat, so a symbolic link to a private folder fails the S_ISDIR check
    // instead of passing through to its target.
    ASSERT_EQ(0, lstat(folder.c_str(), &st)) << folder;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << folder;
    EXPECT_EQ(uid, st.st_uid) << folder;
    // Masking with 07777 keeps the setuid, setgid and sticky bits too, so anything beyond plain
    // 0700 fails.
    EXPECT_EQ(0700u, st.st_mode & 07777) << folder;
}

// Removes what a case planted under a fixed name, if anything is there.
void RemoveTree(const std::string& path) {
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (error) ADD_FAILURE() << "could not remove " << path << ": " << error.message();
}

class HostTempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        shared_ = scratch_.Folder() + "/";
        // Mode 01777 is writable by all with the sticky bit, so PrivateTempFolder sees a folder
        // laid out like /tmp.
        chmod(scratch_.Folder().c_str(), 01777);  // a shared folder, as /tmp is
        // For uid 1000 this is "<scratch>/spotwen-1000"; answers are expected with a trailing
        // slash.
        perUser_ = shared_ + "spotwen-" + std::to_string(getuid());
    }
    host::ScratchFolder scratch_{"tempfolder-test"};
    std::string shared_;
    std::string perUser_;
};

TEST_F(HostTempFolder, ThePerUserFolderIsMadeAndUsedWhenItIsOursAlone) {
    std::string fresh;
    EXPECT_EQ(perUser_ + "/", host::PrivateTempFolder(shared_, fresh));
    ExpectPrivateFolder(perUser_ + "/", getuid());
    EXPECT_EQ(perUser_ + "/", host::PrivateTempFolder(shared_, fresh)) << "an existing one is used again";
    EXPECT_TRUE(fresh.empty());
}

TEST_F(HostTempFolder, AnythingElseInItsPlaceGivesAFreshPrivateFolder) {
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> plant;
        bool needsRoot;
    };
    // Each case puts something at the per-user path that must not be used. Only the other user's
    // folder needs root, as chown to another uid does; without root it is skipped.
    const Case cases[] = {
        {"open to others",
         [](const std::string& p) {
             mkdir(p.c_str(), 0700);
             chmod(p.c_str(), 0755);
         },
         false},
        {"a link to a private folder",
         [](const std::string& p) {
             mkdir((p + ".target").c_str(), 0700);
             if (symlink((p + ".target").c_str(), p.c_str()) != 0) ADD_FAILURE() << "no link";
         },
         false},
        {"a file", [](const std::string& p) { close(creat(p.c_str(), 0600)); }, false},
        {"another user's",
         [](const std::string& p) {
             mkdir(p.c_str(), 0700);
             if (chown(p.c_str(), 12345, 12345) != 0) ADD_FAILURE() << "no chown";
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && getuid() != 0) continue;
        // Clearing both paths first keeps one case's leftovers, the link's target included, out of
        // the next.
        RemoveTree(perUser_);
        RemoveTree(perUser_ + ".target");
        c.plant(perUser_);
        std::string fresh;
        const std::string folder = host::PrivateTempFolder(shared_, fresh);
        EXPECT_NE(shared_, folder);
        EXPECT_NE(perUser_ + "/", folder);
        // A find result of 0 means the fresh folder's path starts with the per-user path plus "-",
        // so it sits beside it in the shared folder.
        EXPECT_EQ(0u, folder.find(perUser_ + "-")) << folder;
        ExpectPrivateFolder(folder, getuid());
        EXPECT_EQ(folder, fresh);
        // Made once: later calls keep it, even when the per-user folder is mended.
        RemoveTree(perUser_);
        // fresh is passed in again holding the folder, and the answer stays that folder even
        // though the per-user path is now free.
        EXPECT_EQ(folder, host::PrivateTempFolder(shared_, fresh));
    }
}

TEST_F(HostTempFolder, NoFolderAtAllWhenNoneCanBeMade) {
    std::string fresh;
    // With no shared folder neither kind of folder can be made: the answer is empty and fresh
    // stays empty.
    EXPECT_EQ("", host::PrivateTempFolder(shared_ + "missing/", fresh));
    EXPECT_TRUE(fresh.empty());
}

// Entries of folder whose names start with prefix.
std::vector<std::string> EntriesStartingWith(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 only matches at the start, so this is a starts-with test.
        if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    return names;
}

TEST_F(HostTempFolder, TheFreshFolderIsMadeOnceForAllThreadsAndRemovedAtExit) {
    // A file in the per-user folder's place forces the fresh folder. The
    // process-wide folder is tried in a child, which ends with exit() as a
    // program does; many threads ask for it at the same moment.
    close(creat(perUser_.c_str(), 0600));
    // The trailing dash matches fresh folders but not the plain file planted at the per-user path.
    const std::string freshPrefix = "spotwen-" + std::to_string(getuid()) + "-";
    int channel[2];
    ASSERT_EQ(0, pipe(channel));
    // The child reports through the pipe because gtest failures inside a forked child do not reach
    // the parent's results.
    const pid_t child = fork();
    if (child == 0) {
        constexpr int kThreads = 16;
        std::atomic<int> waiting{kThreads};
        std::string answers[kThreads];
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                // Each thread counts itself in and spins until all 16 are running, so their calls
                // to ProcessTempFolder start as close together as possible.
                --waiting;
                while (waiting.load() > 0) {
                }
                answers[i] = host::ProcessTempFolder(shared_);
            });
        }
        for (std::thread& t : threads) t.join();
        std::string report;
        for (const std::string& answer : answers)
            if (answer != answers[0]) report += "two answers: " + answers[0] + " and " + answer + "\n";
        const size_t made = EntriesStartingWith(shared_, freshPrefix).size();
        if (made != 1) report += std::to_string(made) + " fresh folders\n";
        // Something in it, as the error log or an extracted file would be.
        close(creat((answers[0] + "ErrorLog.txt").c_str(), 0600));
        // A short write ends the child with status 3, which the parent's exit status check
        // catches.
        if (write(channel[1], report.data(), report.size()) != static_cast<ssize_t>(report.size())) _exit(3);
        // std::exit rather than _exit, so exit-time handlers run before the parent checks what is
        // left.
        std::exit(0);
    }
    close(channel[1]);
    std::string report;
    char piece[256];
    // End of file arrives only once the child's write end is closed at its exit, which is why the
    // parent closed its own copy first.
    for (ssize_t n; (n = read(channel[0], piece, sizeof piece)) > 0;) report.append(piece, static_cast<size_t>(n));
    close(channel[0]);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ("", report);
    // An empty list shows the fresh folder went at exit even with a file inside it.
    EXPECT_EQ(std::vector<std::string>{}, EntriesStartingWith(shared_, freshPrefix)) << "left behind at exit";
    RemoveTree(perUser_);
}

TEST_F(HostTempFolder, AnotherUsersFolderInTmpNeverSendsFilesToTmpItself) {
    // The real temporary folder, seen by a user whose per-user folder in /tmp
    // belongs to someone else.
    if (getuid() != 0) GTEST_SKIP() << "acting as another user needs root";
    // A uid from 200000 to 299999 taken from the pid, e.g. pid 123456 gives 223456, so runs side
    // by side pick different users.
    const uid_t uid = 200000 + static_cast<uid_t>(getpid() % 100000);
    const std::string planted = "/tmp/spotwen-" + std::to_string(uid);
    RemoveTree(planted);
    ASSERT_EQ(0, mkdir(planted.c_str(), 0700));
    // chmod after mkdir, as the umask may strip bits from mkdir's mode; the folder is owned by
    // root and open to all.
    chmod(planted.c_str(), 0777);
    int channel[2];
    ASSERT_EQ(0, pipe(channel));
    const pid_t child = fork();
    if (child == 0) {
        unsetenv("TMPDIR");
        // The group is changed first, as after setuid drops root it could no longer be; status 2
        // marks this failure.
        if (setgid(uid) != 0 || setuid(uid) != 0) _exit(2);
        const std::string folder = host::TempFolder();
        const std::string again = host::TempFolder();
        const std::string answer = folder + "\n" + again;
        // _exit skips exit-time handlers, so the child's folder is still there for the parent to
        // inspect and remove.
        _exit(write(channel[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size()) ? 0 : 3);
    }
    close(channel[1]);
    std::string answer;
    char piece[256];
    for (ssize_t n; (n = read(channel[0], piece, sizeof piece)) > 0;) answer.append(piece, static_cast<size_t>(n));
    close(channel[0]);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string folder = answer.substr(0, answer.find('\n'));
    const std::string again = answer.substr(answer.find('\n') + 1);
    EXPECT_NE("/tmp/", folder);
    EXPECT_NE(planted + "/", folder);
    EXPECT_EQ(folder, again) << "one folder for the whole run";
    // The expected answer is a fresh folder beside the planted one, named with its path plus "-",
    // and owned by the new uid.
    if (folder.rfind(planted + "-", 0) == 0) {
        ExpectPrivateFolder(folder, uid);
        RemoveTree(folder);
    } else {
        ADD_FAILURE() << "unexpected folder " << folder;
    }
    RemoveTree(planted);
}

}  // namespace
