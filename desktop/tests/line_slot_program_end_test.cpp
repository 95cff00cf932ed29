// The program end as a whole: after the engine's shutdown the runtime unit's
// teardown writes the changed settings and the changed line-slot file.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "desktop/desktop_lifecycle.h"
#include "platform/host.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/fake_window_system.h"
#include "platform/testing/saved_environment.h"
#include "platform/testing/scratch_folder.h"
#include "runtime/errors.h"
#include "runtime/ini_commands.h"
#include "runtime/line_slot.h"
#include "runtime/runtime_unit.h"
#include "runtime/tests/files_test_support.h"

namespace {

// Each test gets its own scratch folder as TMPDIR, plus a fake window system and a fake clock.
// environment_ is declared first, so it is built first and destroyed last, and it restores TMPDIR
// only after the other members are gone.
class LineSlotProgramEnd : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = scratch_.Folder();
        // Overwrite is 1, so any TMPDIR already set is replaced for the test and restored by
        // environment_.
        setenv("TMPDIR", folder_.c_str(), 1);
        platform::SetWindowSystem(&windows_);
        // Each read of the fake clock moves it on by 10, so time always advances even when nothing
        // waits.
        clock_.stepPerRead = 10;
        host::SetClock(&clock_);
    }
    void TearDown() override {
        // The hooks are cleared before windows_ and clock_ are destroyed, so nothing is left
        // pointing at them.
        host::SetClock(nullptr);
        platform::SetWindowSystem(nullptr);
    }
    host::SavedEnvironment environment_{"TMPDIR"};
    host::ScratchFolder scratch_{"slotend"};
    std::string folder_;
    platform::FakeWindowSystem windows_;
    host::FakeClock clock_;
};

TEST_F(LineSlotProgramEnd, SettingsAndSlotFileAreWrittenAfterTheEnd) {
    const std::string slotPath = folder_ + "/slots.txt";
    const std::string iniPath = folder_ + "/game.ini";
    // EXPECT_EXIT runs the block in a child process, and EndProgramNormally must end it with exit
    // code 0. The parent reads the files afterwards, so it sees exactly what the child's teardown
    // wrote to disk.
    EXPECT_EXIT(
        {
            InitRuntimeUnit(true);
            EngineStartup(0, 0, "", 10, "Spotwen");
            IniOpen(StrVal(iniPath.c_str()));
            IniPut(StrVal("Main"), StrVal("score"), StrVal("12"));
            WriteSlotText(StrVal(slotPath.c_str()), 1, StrVal("kept"));
            EndProgramNormally();
        },
        ::testing::ExitedWithCode(0), "");
    // The settings file uses CRLF line ends: the section header, then key=value.
    EXPECT_EQ("[Main]\r\nscore=12\r\n", files_test::ReadFileBytes(iniPath));
    // Only slot 1 was written, yet the file begins with an empty CRLF line before "kept".
    EXPECT_EQ("\r\nkept\r\n", files_test::ReadFileBytes(slotPath));
}

}  // namespace
