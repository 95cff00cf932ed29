// The line-slot file: loading, reading and writing slots, the write-back when
// another file is named, the non-fatal errors 3 and 7, bounded slots and
// names, and files found in the archive container.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "runtime/archive.h"
#include "runtime/engine_state.h"
#include "runtime/line_slot.h"
#include "runtime/runtime_unit.h"
#include "runtime/tests/archive_builder.h"
#include "runtime/tests/byte_text.h"
#include "runtime/tests/files_test_support.h"

namespace {

using namespace files_test;

class LineSlot : public FolderTest {
protected:
    void SetUp() override {
        FolderTest::SetUp();
        SlotFileReset();
    }
    void TearDown() override {
        SlotFileReset();
        FolderTest::TearDown();
    }
    static std::string Read(const char* file, double slot) {
        StrVal out;
        ReadSlotText(StrVal(file), slot, out);
        return StrValCStr(out);
    }
    static void Write(const char* file, double slot, const std::string& text) {
        WriteSlotText(StrVal(file), slot, StrVal(text.c_str()));
    }
};

TEST_F(LineSlot, ReadsLinesByNumberAsTextAndNumber) {
    WriteFileBytes("three.txt", "one\r\n2.5\nthree");
    EXPECT_EQ("three", Read("three.txt", 2));
    EXPECT_EQ("NO_DATA", Read("three.txt", 5));
    EXPECT_EQ("one", Read("three.txt", 0.9));  // truncated toward zero
    EXPECT_EQ(0.0, engine.errorCode);
    double number = -1;
    ReadSlotNumber(StrVal("three.txt"), 1, number);
    EXPECT_EQ(2.5, number);
    ReadSlotNumber(StrVal("three.txt"), 0, number);
    EXPECT_EQ(0.0, number);
    ReadSlotNumber(StrVal("three.txt"), 9, number);  // "NO_DATA"
    EXPECT_EQ(0.0, number);
    EXPECT_EQ(2, CurrentSlotFile().highest);
    EXPECT_EQ(0, CurrentSlotFile().dirty);
}

TEST_F(LineSlot, WriteBackWhenAnotherFileIsNamed) {
    // A new file: the selection fails (error 3, not fatal) but the write stays.
    Write("new.txt", 10, "ten");
    EXPECT_EQ(3.0, engine.errorCode);
    EXPECT_FALSE(PathExists("new.txt"));
    Read("other.txt", 0);
    std::string expected;
    for (int i = 0; i < 10; ++i) expected += "\r\n";
    EXPECT_EQ(expected + "ten\r\n", ReadFileBytes("new.txt"));

    // Rewriting slot 1 of three lines keeps the others.
    WriteFileBytes("three.txt", "a\r\nb\r\nc\r\n");
    Write("three.txt", 1, "B");
    WriteSlotNumber(StrVal("three.txt"), 0, 0.5);
    Read("other.txt", 0);
    EXPECT_EQ("0.5\r\nB\r\nc\r\n", ReadFileBytes("three.txt"));

    // A file that was only read is not written back.
    WriteFileBytes("plain.txt", "x\n");
    Read("plain.txt", 0);
    Read("other.txt", 0);
    EXPECT_EQ("x\n", ReadFileBytes("plain.txt"));
}

TEST_F(LineSlot, AlternatingFilesReloadAndWriteBackEachTime) {
    WriteFileBytes("a.txt", "a0\r\n");
    WriteFileBytes("b.txt", "b0\r\n");
    EXPECT_EQ("a0", Read("a.txt", 0));
    EXPECT_EQ("b0", Read("b.txt", 0));
    WriteFileBytes("a.txt", "a1\r\n");  // changed behind the engine's back
    EXPECT_EQ("a1", Read("a.txt", 0));
    Write("a.txt", 1, "more");
    EXPECT_EQ("b0", Read("b.txt", 0));
    EXPECT_EQ("a1\r\nmore\r\n", ReadFileBytes("a.txt"));
    // The same name again reads from memory: no reload.
    WriteFileBytes("b.txt", "b1\r\n");
    EXPECT_EQ("b0", Read("b.txt", 0));
}

TEST_F(LineSlot, TrailingControlCharactersAreCutOnReadAndKeptInTheFile) {
    Write("tab.txt", 0, "value\t");
    Write("tab.txt", 1, "\x01\x02");
    Write("tab.txt", 2, "caf\xC3\xA9");  // bytes above 127 are text, not control characters
    EXPECT_EQ("value", Read("tab.txt", 0));
    EXPECT_EQ("NO_DATA", Read("tab.txt", 1));
    EXPECT_EQ("caf\xC3\xA9", Read("tab.txt", 2));
    SlotFileSelect(nullptr);
    EXPECT_EQ("value\t\r\n\x01\x02\r\ncaf\xC3\xA9\r\n", ReadFileBytes("tab.txt"));
}

TEST_F(LineSlot, NamesAreComparedWithCase) {
    WriteFileBytes("Data.txt", "first\r\n");
    EXPECT_EQ("first", Read("Data.txt", 0));
    WriteFileBytes("Data.txt", "second\r\n");
    EXPECT_EQ("first", Read("Data.txt", 0));    // same name: still in memory
    EXPECT_EQ("second", Read("data.txt", 0));   // another name: loaded anew
    EXPECT_EQ(0.0, engine.errorCode);
}

TEST_F(LineSlot, MissingFileAndBadSlotsAreRecordedButNotFatal) {
    EXPECT_EQ("NO_FILE", Read("missing.txt", 0));
    EXPECT_EQ(3.0, engine.errorCode);
    EXPECT_STREQ("missing.txt", CurrentSlotFile().fileName);
    // The name stays selected, so the second read finds an empty slot.
    engine.errorCode = 0;
    EXPECT_EQ("NO_DATA", Read("missing.txt", 0));
    EXPECT_EQ(0.0, engine.errorCode);

    WriteFileBytes("ok.txt", "line\r\n");
    const double badSlots[] = {256, -1, -1.5, 1e12, NAN, INFINITY};
    for (double slot : badSlots) {
        engine.errorCode = 0;
        EXPECT_EQ("NO_DATA", Read("ok.txt", slot)) << slot;
        EXPECT_EQ(7.0, engine.errorCode) << slot;
        engine.errorCode = 0;
        Write("ok.txt", slot, "dropped");
        EXPECT_EQ(7.0, engine.errorCode) << slot;
    }
    EXPECT_EQ("line", Read("ok.txt", 0));
    EXPECT_EQ(0, CurrentSlotFile().dirty);
    EXPECT_EQ("line", Read("ok.txt", -0.5));  // truncates to slot 0
}

TEST_F(LineSlot, LongLinesTextsAndNamesStayInTheirBuffers) {
    // A line of exactly 1024 bytes, the line reader's limit.
    WriteFileBytes("long.txt", std::string(1024, 'x') + "\r\nnext\r\n");
    std::string first = Read("long.txt", 0);
    EXPECT_EQ(std::string(1023, 'x'), first);

    Write("long.txt", 3, std::string(2000, 'y'));
    Write("long.txt", 4, std::string(1023, 'z'));
    EXPECT_EQ(std::string(1023, 'y'), Read("long.txt", 3));
    EXPECT_EQ(std::string(1023, 'z'), Read("long.txt", 4));
    SlotFileSelect(nullptr);
    std::string written = ReadFileBytes("long.txt");
    EXPECT_EQ(0u, written.find(std::string(1023, 'x') + "\r\n"));
    EXPECT_NE(std::string::npos, written.find(std::string(1023, 'y') + "\r\n" + std::string(1023, 'z') + "\r\n"));
    EXPECT_EQ(std::string::npos, written.find(std::string(1024, 'y')));

    // A name that does not fit the name field selects nothing.
    const std::string longName(1024, 'n');
    engine.errorCode = 0;
    EXPECT_EQ("NO_FILE", Read(longName.c_str(), 0));
    EXPECT_EQ(3.0, engine.errorCode);
    EXPECT_STREQ("", CurrentSlotFile().fileName);
    Write(longName.c_str(), 0, "nowhere");
    SlotFileSelect(nullptr);
    EXPECT_EQ(std::set<std::string>{"long.txt"}, archive_test::ListFolder("."));
}

TEST_F(LineSlot, LinesPastTheSlotsAreWrittenBackAsTheyWere) {
    // Lines past the 256th are out of reach, but the write-back keeps them,
    // bytes and line ends as they were.
    std::string lines;
    for (int i = 0; i < 256; ++i) lines += "L" + std::to_string(i) + "\r\n";
    const std::string tail = std::string("L256\nL257\r\n\r\n") + std::string(3000, 't') + "\nlast";
    WriteFileBytes("big.txt", lines + tail);
    EXPECT_EQ("L255", Read("big.txt", 255));
    EXPECT_EQ(255, CurrentSlotFile().highest);
    Write("big.txt", 0, "first");
    SlotFileSelect(nullptr);
    std::string expected = "first\r\n";
    for (int i = 1; i < 256; ++i) expected += "L" + std::to_string(i) + "\r\n";
    EXPECT_EQ(expected + tail, ReadFileBytes("big.txt"));

    // Exactly 256 lines, the last without a line end: nothing past the slots.
    WriteFileBytes("full.txt", lines.substr(0, lines.rfind("L255")) + "extra");
    Write("full.txt", 1, "one");
    EXPECT_EQ("extra", Read("full.txt", 255));
    Read("other.txt", 0);
    std::string full = "L0\r\none\r\n";
    for (int i = 2; i < 255; ++i) full += "L" + std::to_string(i) + "\r\n";
    EXPECT_EQ(full + "extra\r\n", ReadFileBytes("full.txt"));

    // A file loaded after a long one starts without the long one's lines.
    WriteFileBytes("short.txt", "s\r\n");
    Write("short.txt", 0, "S");
    SlotFileSelect(nullptr);
    EXPECT_EQ("S\r\n", ReadFileBytes("short.txt"));
}

TEST_F(LineSlot, ALongLastSlotLineIsWrittenBackAsItWas) {
    // Line 256 longer than a slot: the slot holds its first 1023 bytes, and an
    // unchanged write-back keeps the whole line and everything after it.
    std::string lines;
    for (int i = 0; i < 255; ++i) lines += "L" + std::to_string(i) + "\r\n";
    const std::string endings[] = {
        std::string(3000, 'x') + "\r\nafter\r\n",
        std::string(1024, 'x') + "\r\nafter\r\n",
        std::string(1023, 'x') + "\r\nafter\r\n",  // the CR is the 1024th byte
        std::string(1025, 'x') + "\nafter",
        std::string(1024, 'x'),  // the file ends with the line
        std::string(2048, 'x'),
    };
    for (const std::string& ending : endings) {
        SCOPED_TRACE(ending.size());
        const std::string file = lines + ending;
        WriteFileBytes("long.txt", file);
        EXPECT_EQ(std::string(1023, 'x'), Read("long.txt", 255));
        Write("long.txt", 0, "L0");
        SlotFileSelect(nullptr);
        EXPECT_EQ(file, ReadFileBytes("long.txt"));
    }

    // A new text in slot 255 takes the slot's part of the line; the rest of
    // the old line follows as lines past the slots.
    WriteFileBytes("long.txt", lines + std::string(1023, 'x') + "yz\r\nafter\r\n");
    Write("long.txt", 255, "new");
    SlotFileSelect(nullptr);
    EXPECT_EQ(lines + "new\r\nz\r\nafter\r\n", ReadFileBytes("long.txt"));
}

TEST_F(LineSlot, ZeroBytesInUnchangedLinesAreWrittenBackAsTheyWere) {
    using std::string;
    using namespace std::string_literals;
    string lines;
    for (int i = 1; i < 255; ++i) lines += "L" + std::to_string(i) + "\r\n";
    // Each file's slot 0 is rewritten; every other line comes back whole.
    const string rests[] = {
        "ab\0cd\r\nnext\r\n"s,
        "\0\r\n\0lead\r\ntrail\0\r\n\0\0\0\r\n"s,
        // The 256th line, longer than its slot, with a zero inside the slot's part.
        lines + "x\0"s + string(1500, 'y') + "\r\nafter\r\n",
    };
    for (const string& rest : rests) {
        SCOPED_TRACE(rest.size());
        WriteFileBytes("zero.txt", "L0\r\n" + rest);
        Write("zero.txt", 0, "first");
        SlotFileSelect(nullptr);
        EXPECT_EQ("first\r\n" + rest, ReadFileBytes("zero.txt"));
    }

    // A read gives the text up to the zero byte, as before; a write replaces
    // the whole line.
    WriteFileBytes("zero.txt", "ab\0cd\r\n\0lead\r\nkeep\0\r\n"s);
    EXPECT_EQ("ab", Read("zero.txt", 0));
    EXPECT_EQ("NO_DATA", Read("zero.txt", 1));
    Write("zero.txt", 0, "Z");
    WriteSlotText(StrVal("zero.txt"), 1, Bytes("p\0q"s));  // the text ends at its zero
    EXPECT_EQ("Z", Read("zero.txt", 0));
    EXPECT_EQ("p", Read("zero.txt", 1));
    SlotFileSelect(nullptr);
    EXPECT_EQ("Z\r\np\r\nkeep\0\r\n"s, ReadFileBytes("zero.txt"));
}

TEST_F(LineSlot, WriteBackReplacesTheFileWhole) {
    WriteFileBytes("kept.txt", "old\r\n");
    chmod("kept.txt", 0640);
    Write("kept.txt", 0, "new");
    SlotFileSelect(nullptr);
    EXPECT_EQ("new\r\n", ReadFileBytes("kept.txt"));
    struct stat st{};
    ASSERT_EQ(0, stat("kept.txt", &st));
    EXPECT_EQ(0640u, st.st_mode & 0777);
    EXPECT_EQ(std::set<std::string>{"kept.txt"}, archive_test::ListFolder("."));

    // A file that cannot be created is not written, and nothing is reported.
    Write("no-folder/x.txt", 0, "lost");
    engine.errorCode = 0;
    SlotFileSelect(nullptr);
    EXPECT_EQ(0.0, engine.errorCode);
    EXPECT_FALSE(PathExists("no-folder"));

    // A name near the file system's limit still has room for the temporary file.
    const std::string longName = std::string(250, 'w') + ".txt";
    WriteFileBytes(longName, "a\r\n");
    Write(longName.c_str(), 1, "b");
    SlotFileSelect(nullptr);
    EXPECT_EQ("a\r\nb\r\n", ReadFileBytes(longName));
}

TEST_F(LineSlot, WriteBackThatCannotCreateKeepsTheOldFile) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    ASSERT_EQ(0, mkdir("locked", 0755));
    WriteFileBytes("locked/file.txt", "keep\r\n");
    Write("locked/file.txt", 0, "change");
    chmod("locked", 0555);
    SlotFileSelect(nullptr);
    chmod("locked", 0755);
    EXPECT_EQ("keep\r\n", ReadFileBytes("locked/file.txt"));
}

TEST_F(LineSlot, FileFromTheArchiveIsWrittenBackUnderItsOwnName) {
    using namespace archive_test;
    ASSERT_EQ(0, mkdir("tmp", 0700));
    const char* previousTmp = std::getenv("TMPDIR");
    std::string savedTmp = previousTmp ? previousTmp : "";
    setenv("TMPDIR", (folder_ + "/tmp").c_str(), 1);
    engine.mediaArchive = CreateArchiveReader();
    engine.musicArchive = CreateArchiveReader();
    Container c = BuildContainer({{"scores.txt", Pack(Text("10\r\n20\r\n"))}}, false);
    WriteFile("game.sbx", c.bytes);
    SetArchiveNames(StrVal("game.sbx"), StrVal("game.sbx"));

    EXPECT_EQ("20", Read("data/scores.txt", 1));
    EXPECT_EQ(0.0, engine.errorCode);
    ASSERT_EQ(0, mkdir("data", 0755));
    Write("data/scores.txt", 2, "30");
    SlotFileSelect(nullptr);
    EXPECT_EQ("10\r\n20\r\n30\r\n", ReadFileBytes("data/scores.txt"));

    DestroyArchiveReader(engine.mediaArchive);
    DestroyArchiveReader(engine.musicArchive);
    engine.mediaArchive = nullptr;
    engine.musicArchive = nullptr;
    if (previousTmp)
        setenv("TMPDIR", savedTmp.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST_F(LineSlot, TeardownWritesTheChangedFileAndSetUpForgetsIt) {
    InitRuntimeUnit(true);
    Write("end.txt", 1, "at the end");
    InitRuntimeUnit(false);
    EXPECT_EQ("\r\nat the end\r\n", ReadFileBytes("end.txt"));
    EXPECT_STREQ("", CurrentSlotFile().fileName);

    InitRuntimeUnit(true);
    Write("never.txt", 0, "dropped");
    InitRuntimeUnit(true);  // set-up clears without writing
    InitRuntimeUnit(false);
    EXPECT_FALSE(PathExists("never.txt"));
}

}  // namespace
