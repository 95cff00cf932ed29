/*
 * Tests the error log and the debug output hooks. The fixture points TMPDIR at a scratch folder,
 * so AppendErrorLog and DeleteErrorLog work on ErrorLog.txt there. SavedEnvironment restores
 * TMPDIR afterwards. ReadLog reads the file back byte for byte so that line ends can be compared
 * exactly. The debug test installs a capturing sink and resets the sink to null at its end.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/testing/saved_environment.h"
#include "platform/testing/scratch_folder.h"
#include "runtime/error_log.h"

namespace {

class ErrorLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = scratch_.Folder();
        // The log is expected under TMPDIR, so setting it before each test keeps writes inside the
        // scratch folder; the third argument 1 replaces any value already set.
        setenv("TMPDIR", folder_.c_str(), 1);
    }
    void TearDown() override {
        DeleteErrorLog();
    }
    std::string ReadLog() {
        // A missing file gives an empty stream, so ReadLog answers an empty string; the check
        // after DeleteErrorLog relies on that, and binary mode keeps each CR LF intact.
        std::ifstream in(folder_ + "/ErrorLog.txt", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Declared before scratch_, so members are destroyed in reverse order: the scratch folder goes
    // first and TMPDIR is restored after it.
    host::SavedEnvironment environment_{"TMPDIR"};
    host::ScratchFolder scratch_{"errorlog"};
    std::string folder_;
};

TEST_F(ErrorLogTest, AppendsLinesInOrderWithCrLf) {
    AppendErrorLog("first");
    // A null text is logged as the word NULL, and an empty text as a bare line end.
    AppendErrorLog(nullptr);
    AppendErrorLog("");
    EXPECT_EQ(ReadLog(), "first\r\nNULL\r\n\r\n");
    DeleteErrorLog();
    EXPECT_EQ(ReadLog(), "");
}

TEST_F(ErrorLogTest, NeverFollowsALinkInPlaceOfTheLog) {
    std::string target = folder_ + "/victim";
    { std::ofstream(target) << "keep"; }
    ASSERT_EQ(symlink(target.c_str(), (folder_ + "/ErrorLog.txt").c_str()), 0);
    AppendErrorLog("planted");
    std::ifstream in(target);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "keep");
    unlink(target.c_str());
}

const char* lastDebugText = nullptr;
std::string debugText;
// Keeps its own copy of the text, so the checks do not depend on the caller's buffer after the
// call returns.
void CaptureDebug(const char* text) { debugText = text; lastDebugText = debugText.c_str(); }

TEST(DebugOutput, PrefixesAndFormatsForADebugger) {
    SetDebugOutputSink(CaptureDebug);
    DebugPrint(StrVal("hello"));
    EXPECT_EQ(debugText, "TXhello");
    // The expected strings show a TX prefix before printed text, and BP followed by the code in
    // lowercase hex, so 255 gives ff.
    SignalBreakpoint(255);
    EXPECT_EQ(debugText, "BPff");
    SetDebugOutputSink(nullptr);
}

}  // namespace
