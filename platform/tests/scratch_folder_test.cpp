// The tests' scratch folder: private, entered and left on request, removed
// with its whole tree (never through a symbolic link) by the process that
// made it, and placed under the temporary folder the process started with.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/testing/saved_environment.h"
#include "platform/testing/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(ScratchFolder, IsPrivateAndItsWholeTreeGoesButNotWhatALinkPointsAt) {
    // This folder outlives the inner scope, so its file shows whether removal followed the link.
    host::ScratchFolder outside("scratch-outside");
    std::ofstream(outside.Path("kept.txt")) << "kept";
    std::string folder;
    {
        host::ScratchFolder scratch("scratch-test");
        folder = scratch.Folder();
        struct stat st {};
        ASSERT_EQ(stat(folder.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(fs::path(folder).filename().string().rfind("scratch-test-", 0), 0u);
        EXPECT_NE(folder, outside.Folder());

        fs::create_directories(scratch.Path("a/b/c"));
        std::ofstream(scratch.Path("a/b/c/deep.txt")) << "x";
        std::ofstream(scratch.Path("a/read-only.txt")) << "x";
        // Removing a file needs write permission on its folder, not on the file, so a read-only
        // file must still go.
        fs::permissions(scratch.Path("a/read-only.txt"), fs::perms::owner_read);
        // The link points at outside's folder; remove_all must delete the link itself and leave
        // the target.
        fs::create_directory_symlink(outside.Folder(), scratch.Path("a/link"));
    }
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(outside.Path("kept.txt")));
}

TEST(ScratchFolder, EnteringMakesItCurrentUntilItGoes) {
    const fs::path before = fs::current_path();
    std::string folder;
    {
        host::ScratchFolder scratch("scratch-test", host::ScratchFolder::Enter::kYes);
        folder = scratch.Folder();
        // canonical, since the temporary folder's path may pass through a symbolic link that
        // current_path reports resolved.
        EXPECT_EQ(fs::current_path(), fs::canonical(folder));
        std::ofstream("here.txt") << "x";
        EXPECT_TRUE(fs::exists(scratch.Path("here.txt")));
    }
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_FALSE(fs::exists(folder));
}

TEST(ScratchFolder, AForkedChildLeavesTheFolderToItsMaker) {
    // On the heap so the child can run the destructor alone and then leave through _exit, skipping
    // every other destructor and exit handler.
    auto* scratch = new host::ScratchFolder("scratch-test");
    const std::string folder = scratch->Folder();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        delete scratch;
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child's delete removed nothing, since its pid is not the owner recorded at construction.
    EXPECT_TRUE(fs::exists(folder));
    delete scratch;
    EXPECT_FALSE(fs::exists(folder));
}

TEST(ScratchFolder, StaysUnderTheStartTemporaryFolderWhenATestMovesTmpdir) {
    const char* started = std::getenv("TMPDIR");
    std::string first;
    {
        host::ScratchFolder scratch("scratch-test");
        first = scratch.Folder();
        // TMPDIR now points into a folder that the end of this scope removes.
        setenv("TMPDIR", scratch.Folder().c_str(), 1);
    }
    // TMPDIR now names a folder that is gone; new folders do not depend on it.
    host::ScratchFolder second("scratch-test");
    // The same parent shows the base came from the value read at start, not from the changed
    // TMPDIR.
    EXPECT_EQ(fs::path(second.Folder()).parent_path(), fs::path(first).parent_path());
    if (started) setenv("TMPDIR", started, 1);
    else unsetenv("TMPDIR");
}

TEST(SavedEnvironment, PutsBackChangedValuesAndUnsetsNewOnes) {
    setenv("SPOTWEN_SAVED_A", "first", 1);
    unsetenv("SPOTWEN_SAVED_B");
    {
        const host::SavedEnvironment environment{"SPOTWEN_SAVED_A", "SPOTWEN_SAVED_B"};
        setenv("SPOTWEN_SAVED_A", "changed", 1);
        setenv("SPOTWEN_SAVED_B", "new", 1);
    }
    ASSERT_NE(std::getenv("SPOTWEN_SAVED_A"), nullptr);
    EXPECT_STREQ(std::getenv("SPOTWEN_SAVED_A"), "first");
    // B was unset before the object was made, so it is unset again rather than left set or made
    // empty.
    EXPECT_EQ(std::getenv("SPOTWEN_SAVED_B"), nullptr);
    unsetenv("SPOTWEN_SAVED_A");
}

}  // namespace
