// The handheld's file access on a simulated card: the case-insensitive
// lookup, writes that keep an existing spelling, the copy that must not
// empty its own source, the card flush after channel closes and archive
// entries unpacked onto the card.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "handheld/files/handheld_files.h"
#include "handheld/files/no_case_files.h"
#include "handheld/tests/card_fixture.h"
#include "platform/device/sim_control.h"
#include "runtime/archive.h"
#include "runtime/file_channels.h"
#include "runtime/file_system.h"
#include "runtime/strval.h"

namespace {

using namespace archive_test;
using card_test::CardTest;
using card_test::ProgramEnded;

// Counts the "sync" commands in the simulated device's shell log, which is how the tests observe
// card flushes.
int CountSyncs() {
  int count = 0;
  for (const std::string& command : device::sim::ShellLog()) count += command == "sync";
  return count;
}

using HandheldFilesLookup = CardTest;

// The folder part must match exactly, while the last component is matched without case. On success
// the card's spelling goes into out and FindNoCaseName returns it. On failure out keeps
// "untouched" and FindNoCaseName returns an empty string. Stdout is captured because
// GetNoCaseName4Input traces its steps.
TEST_F(HandheldFilesLookup, LastComponentIgnoresCaseFoldersDoNot) {
  ASSERT_EQ(0, mkdir("Menu", 0755));
  Put("Menu/back.png", "picture");
  Put("Save.DAT", "saved");
  struct Case {
    const char* request;
    int result;
    const char* found;
  };
  const Case cases[] = {
      {"Menu/back.png", 1, "Menu/back.png"},      // exact: one open, no search
      {"Menu/Back.PNG", 1, "Menu/back.png"},      // spelled as on the card
      {"menu/back.png", 0, nullptr},              // the folder must match exactly
      {"save.dat", 1, "Save.DAT"},                // no folder: no "./" in front
      {"./Menu/BACK.png", 1, "./Menu/back.png"},  // a "." folder is kept
      {"Menu/front.png", 0, nullptr},
      {"", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    char out[kNoCaseNameSize] = "untouched";
    testing::internal::CaptureStdout();
    EXPECT_EQ(c.result, GetNoCaseName4Input(c.request, out));
    testing::internal::GetCapturedStdout();
    EXPECT_STREQ(c.found ? c.found : "untouched", out);
    EXPECT_EQ(c.found ? c.found : "", FindNoCaseName(c.request));
  }
}

// An exact name opens at once and prints nothing. A case mismatch prints the failed fopen, the
// relative-path notice and the spelling it found. A wrong folder case fails at reading the folder,
// and a missing file fails right after the fopen.
TEST_F(HandheldFilesLookup, EveryStepIsTraced) {
  ASSERT_EQ(0, mkdir("Menu", 0755));
  Put("Menu/back.png", "picture");
  char out[kNoCaseNameSize] = {};
  struct Case {
    const char* request;
    const char* trace;
  };
  const Case cases[] = {
      {"Menu/back.png", ""},
      {"Menu/BACK.png",
       "fopen(\"Menu/BACK.png\", \"rb\") failed.\n"
       "internal error: relative pathname and non-matching case sensitivity\n"
       "can open(\"Menu/back.png\") luckily\n"},
      {"menu/back.png",
       "fopen(\"menu/back.png\", \"rb\") failed.\n"
       "internal error: relative pathname and non-matching case sensitivity\n"
       "cannot read directory menu - watch case sensitivity for directory names!\n"
       "GetNoCaseName4Input - bailing out\n"},
      {"gone.png",
       "fopen(\"gone.png\", \"rb\") failed.\n"
       "GetNoCaseName4Input - bailing out\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    GetNoCaseName4Input(c.request, out);
    EXPECT_EQ(c.trace, testing::internal::GetCapturedStdout()) << c.request;
  }
  // The quiet search prints nothing.
  testing::internal::CaptureStdout();
  FindNoCaseName("Menu/BACK.png");
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

// With two files differing only in case, the result follows the directory's listing order. readdir
// is walked first to learn which spelling comes first.
TEST_F(HandheldFilesLookup, TheFolderListsWhichOfTwoSpellingsWins) {
  Put("a.TXT", "upper");
  Put("A.txt", "lower");
  std::string first;
  DIR* dir = opendir(".");
  while (const dirent* entry = readdir(dir))
    if (first.empty() && (std::string(entry->d_name) == "a.TXT" || std::string(entry->d_name) == "A.txt"))
      first = entry->d_name;
  closedir(dir);
  char out[kNoCaseNameSize] = {};
  testing::internal::CaptureStdout();
  ASSERT_EQ(1, GetNoCaseName4Input("a.txt", out));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(first, out);
}

TEST_F(HandheldFilesLookup, NamesBeyondTheLimitAreRefused) {
  // One character past kNoCaseNameLimit is refused by both the read lookup, which leaves out
  // untouched, and the write opener.
  const std::string longName(kNoCaseNameLimit + 1, 'x');
  char out[kNoCaseNameSize] = "untouched";
  testing::internal::CaptureStdout();
  EXPECT_EQ(0, GetNoCaseName4Input(longName.c_str(), out));
  EXPECT_EQ(nullptr, OpenNoCaseForWrite(longName.c_str()));
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ("untouched", out);
}

using HandheldFilesWrite = CardTest;

TEST_F(HandheldFilesWrite, AChannelWritesIntoTheExistingSpelling) {
  Put("SAVE.DAT", "old contents");
  testing::internal::CaptureStdout();
  // Mode 0 opens for writing into the existing SAVE.DAT rather than creating save.dat. 0x4241 is
  // stored low byte first, which gives the contents "AB" checked below.
  ASSERT_EQ(1.0, OpenFileChannel(2, StrVal("save.dat"), 0));
  WriteChannelU16(2, 0x4241);
  // A write channel is write-only on the handheld.
  double value = 0;
  // Reading from a write channel ends the program with errorCode 3.
  EXPECT_THROW(ReadChannelU8(2, value), ProgramEnded);
  EXPECT_EQ(3.0, engine.errorCode);
  CloseFileChannel(2);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ("AB", Get("SAVE.DAT"));
  EXPECT_FALSE(Exists("save.dat"));

  // A new name is created as given, and reads back through any spelling.
  testing::internal::CaptureStdout();
  ASSERT_EQ(1.0, OpenFileChannel(0, StrVal("New.Bin"), 0));
  // The trace of a new name starts with the failed lookup lines. substr skips their length so only
  // the write-mode line is compared.
  EXPECT_EQ("ok, write mode - simply fopen now (1)\n",
            testing::internal::GetCapturedStdout().substr(std::strlen("fopen(\"New.Bin\", \"rb\") failed.\n"
                                                                      "GetNoCaseName4Input - bailing out\n")));
  WriteChannelU8(0, 7);
  CloseFileChannel(0);
  testing::internal::CaptureStdout();
  // Mode 1 reads the file back through another spelling, and the channel record shows its 1-byte
  // size.
  ASSERT_EQ(1.0, OpenFileChannel(1, StrVal("NEW.BIN"), 1));
  testing::internal::GetCapturedStdout();
  ReadChannelU8(1, value);
  EXPECT_EQ(7.0, value);
  EXPECT_EQ(1u, FileChannelRecord(1).size);
  CloseFileChannel(1);
}

TEST_F(HandheldFilesWrite, EveryChannelCloseFlushesTheCard) {
  // Closing a channel that was never opened still flushes once.
  CloseFileChannel(5);  // never opened
  EXPECT_EQ(1, CountSyncs());
  testing::internal::CaptureStdout();
  ASSERT_EQ(1.0, OpenFileChannel(5, StrVal("log.txt"), 0));
  EXPECT_EQ(1, CountSyncs());  // opening does not flush
  CloseFileChannel(5);
  CloseFileChannel(5);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(3, CountSyncs());
  // Closing channel 8 ends the program with errorCode 7, unlike the unopened channel 5.
  EXPECT_THROW(CloseFileChannel(8), ProgramEnded);
  EXPECT_EQ(7.0, engine.errorCode);
}

TEST_F(HandheldFilesWrite, AFileThatCannotBeCreatedIsReportedTwice) {
  testing::internal::CaptureStdout();
  // With no such folder the opener returns null and prints two lines: the write-mode line with (0)
  // and the "can't write" line.
  EXPECT_EQ(nullptr, OpenNoCaseForWrite("no-folder/x.dat"));
  const std::string trace = testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos, trace.find("ok, write mode - simply fopen now (0)\ncan't write to file: no-folder/x.dat\n"));
}

using HandheldFilesCopy = CardTest;

TEST_F(HandheldFilesCopy, ACaseVariantOfTheSourceLeavesItWhole) {
  Put("A.TXT", "precious");
  testing::internal::CaptureStdout();
  // a.txt resolves to the existing A.TXT itself. A copy in either direction must not truncate its
  // source on opening the target, and it creates no a.txt.
  CopyFileByName(StrVal("A.TXT"), StrVal("a.txt"));
  CopyFileByName(StrVal("a.txt"), StrVal("A.TXT"));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ("precious", Get("A.TXT"));
  EXPECT_FALSE(Exists("a.txt"));
}

TEST_F(HandheldFilesCopy, CopiesWholeFilesIntoTheTargetsSpelling) {
  // The 5000 bytes make one full 4096-byte block and a 904-byte remainder.
  const Bytes source = Noise(4096 + 904, 3);  // one full block and a short one
  WriteFile("src.bin", source);
  Put("dst.BIN", "old");
  Put("empty", "");
  testing::internal::CaptureStdout();
  // Both names are looked up without case: the source is read from src.bin and the data goes into
  // the existing dst.BIN.
  CopyFileByName(StrVal("SRC.bin"), StrVal("DST.bin"));
  CopyFileByName(StrVal("Empty"), StrVal("copy"));
  // A missing source leaves dst.BIN as it is, which is what the equality check below confirms.
  CopyFileByName(StrVal("missing"), StrVal("dst.BIN"));
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(ReadFile("dst.BIN") == source);
  EXPECT_FALSE(Exists("DST.bin"));
  EXPECT_TRUE(Exists("copy"));
  EXPECT_EQ("", Get("copy"));
}

using HandheldFilesCommands = CardTest;

TEST_F(HandheldFilesCommands, ExistenceSizeAndFolderChange) {
  ASSERT_EQ(0, mkdir("Data", 0755));
  Put("Data/Level.ini", "12345");
  testing::internal::CaptureStdout();
  EXPECT_EQ(1.0, FileExists(StrVal("Data/LEVEL.INI")));
  EXPECT_EQ(5.0, FileSizeByName(StrVal("Data/level.ini")));
  EXPECT_EQ(0.0, FileExists(StrVal("data/level.ini")));
  EXPECT_EQ(0.0, FileSizeByName(StrVal("Data/none")));
  // A folder is not counted as a file.
  EXPECT_EQ(0.0, FileExists(StrVal("Data")));  // a folder is no file
  testing::internal::GetCapturedStdout();

  testing::internal::CaptureStdout();
  // SetCurrentDir traces each chdir result. After it, IsDirectory resolves relative to Data.
  EXPECT_EQ(1.0, SetCurrentDir(StrVal("Data")));
  EXPECT_EQ(0.0, SetCurrentDir(StrVal("nowhere")));
  EXPECT_EQ("chdir(\"Data\") = 1\nchdir(\"nowhere\") = 0\n", testing::internal::GetCapturedStdout());
  EXPECT_EQ(1, IsDirectory("."));
  EXPECT_EQ(0, IsDirectory("Level.ini"));
  EXPECT_EQ(0, IsDirectory("nowhere"));
}

// Each test gets a fresh archive reader, destroyed before the card fixture tears down.
class HandheldFilesArchive : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    reader = CreateArchiveReader();
  }
  void TearDown() override {
    DestroyArchiveReader(reader);
    CardTest::TearDown();
  }
  void UseContainer(const Bytes& bytes) {
    // The container is written as game.sbx but named Game.SBX, so finding it relies on the lookup
    // ignoring case.
    WriteFile("game.sbx", bytes);
    reader->enabled = 1;
    std::strcpy(reader->containerPath, "Game.SBX");
  }
  // The lookup's result with its trace.
  int Resolve(const char* request, std::string* trace = nullptr) {
    // out is preset so the tests can tell an emptied result from one never written.
    std::strcpy(out, "untouched");
    testing::internal::CaptureStdout();
    int result = ResolveMediaFile(reader, request, out);
    std::string printed = testing::internal::GetCapturedStdout();
    if (trace) *trace = printed;
    return result;
  }

  ArchiveReader* reader = nullptr;
  char out[kArchivePathSize] = {};
};

TEST_F(HandheldFilesArchive, EntriesAreUnpackedOntoTheCardsRoot) {
  // An entry of exactly 300 packed bytes at offset 1000.
  Bytes packed;
  Bytes data;
  // The noise length grows from 250 until Pack yields exactly 300 bytes, and the test fails if
  // that takes past 319. The container then places the entry at offset 1000.
  for (size_t n = 250; packed.size() != 300; ++n) {
    ASSERT_LT(n, 320u);
    data = Noise(n, 5);
    packed = Pack(data);
  }
  UseContainer(BuildContainer({{"back0.png", packed}, {"blip.wav", Pack(Text("sound"))}}, false, 1000).bytes);
  // The folder in the request is dropped and the case ignored, so the entry back0.png is found and
  // unpacked to the card root under the "sbxYS" prefix.
  ASSERT_EQ(1, Resolve("gfx/BACK0.png"));
  const std::string extracted = sd + "/sbxYSback0.png";
  EXPECT_EQ(extracted, out);
  EXPECT_EQ(extracted, reader->lastExtractedPath);
  EXPECT_TRUE(ReadFile(extracted) == data);
  // The next lookup removes the previous file first.
  ASSERT_EQ(1, Resolve("blip.wav"));
  EXPECT_FALSE(Exists(extracted));
  EXPECT_EQ("sound", Get(out));
}

TEST_F(HandheldFilesArchive, AnExtractionThatCannotBeWrittenStillAnswersItsPath) {
  UseContainer(BuildContainer({{"blip.wav", Pack(Text("sound"))}}, false).bytes);
  ASSERT_EQ(1, Resolve("blip.wav"));
  const std::string path = out;
  // The next lookup deletes the file; a folder in its place cannot be written.
  ASSERT_EQ(1, Resolve("other.wav") + 1);
  ASSERT_EQ(0, mkdir(path.c_str(), 0755));
  std::string trace;
  // The write fails with a "can't write" line, yet the lookup returns 1 and reports the path. The
  // folder stays in place.
  ASSERT_EQ(1, Resolve("blip.wav", &trace));
  EXPECT_EQ(path, out);
  EXPECT_EQ(path, reader->lastExtractedPath);
  EXPECT_NE(std::string::npos, trace.find("can't write to file: " + path + "\n"));
  EXPECT_EQ(1, IsDirectory(path.c_str()));
}

TEST_F(HandheldFilesArchive, AFileOnTheCardWinsAsRequested) {
  ASSERT_EQ(0, mkdir("Menu", 0755));
  Put("Menu/back.png", "on the card");
  UseContainer(BuildContainer({{"back.png", Pack(Text("in the box"))}}, false).bytes);
  // A file on the card is found first: out keeps the requested spelling, nothing is extracted and
  // lastExtractedPath stays empty.
  ASSERT_EQ(1, Resolve("Menu/BACK.png"));
  EXPECT_STREQ("Menu/BACK.png", out);  // the caller resolves it again when it opens it
  EXPECT_STREQ("", reader->lastExtractedPath);
}

TEST_F(HandheldFilesArchive, EachFailureHasItsMessage) {
  std::string trace;
  // Not in the directory: out emptied, the reader stays enabled.
  UseContainer(BuildContainer({{"a.png", Pack(Text("a"))}}, false).bytes);
  // Code (3) is an entry missing from the container's directory: out is emptied and the reader
  // stays enabled.
  EXPECT_EQ(0, Resolve("b.png", &trace));
  EXPECT_NE(std::string::npos, trace.find("can't open(3): b.png\n"));
  EXPECT_STREQ("", out);
  EXPECT_EQ(1, reader->enabled);
  // A wrong magic disables the reader without a message.
  WriteFile("game.sbx", Text("no container at all"));
  EXPECT_EQ(0, Resolve("b.png", &trace));
  EXPECT_EQ(std::string::npos, trace.find("can't open"));
  EXPECT_EQ(0, reader->enabled);
  EXPECT_STREQ("untouched", out);
  // Disabled: out untouched.
  EXPECT_EQ(0, Resolve("b.png", &trace));
  EXPECT_NE(std::string::npos, trace.find("can't open(0): b.png\n"));
  EXPECT_STREQ("untouched", out);

  struct Case {
    const char* container;
    const char* message;
  };
  ASSERT_EQ(0, mkdir("folder", 0755));
  // An empty container path gives code (2). A missing file, or a folder named as the container,
  // gives code (1). Each disables the reader.
  const Case cases[] = {{"", "can't open(2): b.png\n"},
                        {"missing.sbx", "can't open(1): b.png\n"},
                        {"folder", "can't open(1): b.png\n"}};  // start-up names the program's folder
  for (const Case& c : cases) {
    reader->enabled = 1;
    std::strcpy(reader->containerPath, c.container);
    EXPECT_EQ(0, Resolve("b.png", &trace));
    EXPECT_NE(std::string::npos, trace.find(c.message)) << c.container;
    EXPECT_EQ(0, reader->enabled);
    EXPECT_STREQ("untouched", out);
  }
}

TEST_F(HandheldFilesArchive, ABrokenEntryIsNotFoundAndLeavesNoFile) {
  Bytes broken = Pack(Noise(2000, 9));
  // Cutting the packed data in half makes unpacking fail: the lookup returns 0 with out emptied,
  // and the card root gains no extracted file beside game.
  broken.resize(broken.size() / 2);
  UseContainer(BuildContainer({{"cut.png", broken}}, false).bytes);
  EXPECT_EQ(0, Resolve("cut.png"));
  EXPECT_STREQ("", out);
  EXPECT_TRUE(ListFolder(sd) == std::set<std::string>({"game"}));
}

}  // namespace
