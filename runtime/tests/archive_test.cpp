/*
 * Tests how archive readers turn a media request into a file path. ResolveMediaFile first accepts
 * an existing file on disk. Otherwise it matches the request's final component, in any letter
 * case, against the directory of the container named through SetArchiveNames, and unpacks that
 * entry into the temporary folder under a name built from its offset and size letters. Containers
 * are built in memory with the archive_builder helpers and written into a scratch folder. Checks
 * cover the returned path, the extracted bytes, the reader's enabled flag, and which extracted
 * files remain in the temporary folder.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "runtime/archive.h"
#include "runtime/engine_state.h"
#include "runtime/strval.h"
#include "runtime/tests/archive_builder.h"

namespace {

using namespace archive_test;

// Gives the engine a fresh music reader and media reader for every test, so enabled flags, names
// and extractions never carry over from one test into the next.
class ArchiveLookup : public testing::Test {
protected:
    void SetUp() override {
        engine.musicArchive = CreateArchiveReader();
        engine.mediaArchive = CreateArchiveReader();
        containerPath = scratch.Root() + "/game.sbx";
    }
    void TearDown() override {
        // DestroyArchiveReader accepts nullptr, as CreatedReaderIsEnabledAndEmpty shows, so this
        // also works after a test has destroyed a reader itself and cleared its pointer.
        DestroyArchiveReader(engine.musicArchive);
        DestroyArchiveReader(engine.mediaArchive);
        engine.musicArchive = nullptr;
        engine.mediaArchive = nullptr;
    }

    // Writes the container and names it for both readers.
    void UseContainer(const Bytes& bytes) {
        WriteFile(containerPath, bytes);
        // The first name goes to the media reader and the second to the music reader, as the tests
        // passing an empty second name show; naming again also deletes each reader's last
        // extraction and enables it again.
        SetArchiveNames(StrVal(containerPath.c_str()), StrVal(containerPath.c_str()));
    }

    // Writes a marker into out first, so a test can tell a call that left out alone (a disabled
    // reader) from one that cleared it to an empty string (a miss); the reader defaults to the
    // media reader.
    int Resolve(const char* requested, ArchiveReader* reader = nullptr) {
        std::strcpy(out, "untouched");
        return ResolveMediaFile(reader ? reader : engine.mediaArchive, requested, out);
    }

    ScratchFolder scratch;
    std::string containerPath;
    // Sized to kArchivePathSize, the buffer ResolveMediaFile writes its result into.
    char out[kArchivePathSize] = {};
};

// Two payloads with different content, so an entry mixed up with the other shows as a byte
// mismatch.
const Bytes kPicture = Noise(3000, 11);
const Bytes kSound = Text("RIFF....WAVEfmt the rest of a small sound file, repeated repeated repeated");

TEST_F(ArchiveLookup, CreatedReaderIsEnabledAndEmpty) {
    ArchiveReader* reader = engine.mediaArchive;
    EXPECT_EQ(reader->enabled, 1);
    EXPECT_STREQ(reader->containerPath, "");
    EXPECT_STREQ(reader->lastExtractedPath, "");
    EXPECT_EQ(reader->entries, nullptr);
    DestroyArchiveReader(nullptr);
}

TEST_F(ArchiveLookup, FindsFinalComponentInAnyCaseAndExtractsExactBytes) {
    // Each pass stores entry offsets counted from the start of the file and then from its end;
    // both forms must lead to the same bytes.
    for (bool fromEnd : {false, true}) {
        SCOPED_TRACE(fromEnd ? "offsets from the end" : "offsets from the start");
        UseContainer(BuildContainer({{"05.PNG", Pack(kPicture)}, {"beep.wav", Pack(kSound)}}, fromEnd).bytes);
        // Only the text after the last slash or backslash is compared, in any case, so all four
        // requests find 05.PNG.
        for (const char* request : {"wen/05.png", "05.png", "WEN\\05.Png", "a/b\\05.pNG"}) {
            SCOPED_TRACE(request);
            ASSERT_EQ(Resolve(request), 1);
            EXPECT_EQ(std::string(out).rfind(scratch.Temp() + "sbx", 0), 0u);
            // The extracted name ends with the entry name as stored in the container, not as
            // requested.
            EXPECT_EQ(std::string(out).substr(std::strlen(out) - 6), "05.PNG");
            EXPECT_TRUE(ReadFile(out) == kPicture);
        }
        // The second entry is found too, so the lookup reads past the first record.
        ASSERT_EQ(Resolve("sfx/BEEP.WAV"), 1);
        EXPECT_TRUE(ReadFile(out) == kSound);
    }
}

TEST_F(ArchiveLookup, ResultMayOverwriteTheRequestBuffer) {
    UseContainer(BuildContainer({{"beep.wav", Pack(kSound)}}, false).bytes);
    char both[kArchivePathSize] = "sounds/beep.wav";
    // Request and result share one buffer, so the request must be fully used before the result
    // path is written over it.
    ASSERT_EQ(ResolveMediaFile(engine.mediaArchive, both, both), 1);
    EXPECT_TRUE(ReadFile(both) == kSound);
}

TEST_F(ArchiveLookup, TemporaryNameCarriesOffsetAndSizeLetters) {
    // An entry of exactly 300 packed bytes: grow incompressible input until
    // LZO1X-1 gives that size.
    Bytes packed;
    // Each step adds one byte of input; the bound of 320 stops the test if no length in range
    // packs to exactly 300.
    for (size_t n = 250; packed.size() != 300; ++n) {
        ASSERT_LT(n, 320u);
        packed = Pack(Noise(n, 5));
    }
    // O = 1000 from the start, and O = -1000 from the end (low byte 24 both).
    UseContainer(BuildContainer({{"back0.png", packed}}, false, 1000).bytes);
    ASSERT_EQ(Resolve("back0.png"), 1);
    // Letters come from low bytes modulo 26: 1000 is 0x3E8, low byte 232, 232 % 26 = 24 gives Y;
    // -1000 has low byte 0x18 = 24, also Y; size 300 has low byte 44, 44 % 26 = 18 gives S.
    EXPECT_EQ(std::string(out), scratch.Temp() + "sbxYSback0.png");

    // Chosen so that the 300 packed bytes, the gap, the 18-byte record for back0.png (length byte,
    // nine letters, offset and size words) and eight closing bytes sum to 1000; the assert below
    // confirms the entry then starts 1000 bytes before the end.
    const size_t gap = 1000 - 300 - (1 + 9 + 8) - 8;
    const Container c = BuildContainer({{"back0.png", packed}}, true, 0, gap);
    ASSERT_EQ(c.offsets[0], -1000);
    UseContainer(c.bytes);
    ASSERT_EQ(Resolve("back0.png"), 1);
    EXPECT_EQ(std::string(out), scratch.Temp() + "sbxYSback0.png");
}

TEST_F(ArchiveLookup, DirectoryAtMinusThousandFromTheEnd) {
    // Built once without padding only to measure how many bytes run from the directory to the end.
    const Container c = BuildContainer({{"a.bin", Pack(kPicture)}}, true, 0, 0);
    // Pad before the directory until it starts exactly 1000 bytes before the end.
    const size_t tail = c.bytes.size() - c.directoryPosition;
    const Container padded = BuildContainer({{"a.bin", Pack(kPicture)}}, true, 0, 0, 1000 - tail);
    ASSERT_EQ(static_cast<int64_t>(padded.directoryPosition) - static_cast<int64_t>(padded.bytes.size()), -1000);
    UseContainer(padded.bytes);
    ASSERT_EQ(Resolve("A.BIN"), 1);
    EXPECT_TRUE(ReadFile(out) == kPicture);
}

TEST_F(ArchiveLookup, FileOnDiskWinsAndStillDeletesThePreviousExtraction) {
    UseContainer(BuildContainer({{"05.png", Pack(kPicture)}, {"beep.wav", Pack(kSound)}}, false).bytes);
    // Leaves one extraction behind, so the next lookup can show it is deleted even though that
    // lookup ends on disk.
    ASSERT_EQ(Resolve("beep.wav"), 1);
    const std::string extracted = out;
    ASSERT_TRUE(Exists(extracted));

    mkdir((scratch.Root() + "/wen").c_str(), 0700);
    const std::string onDisk = scratch.Root() + "/wen/05.png";
    WriteFile(onDisk, Text("disk"));
    // An existing disk file is returned as the requested path itself.
    ASSERT_EQ(Resolve(onDisk.c_str()), 1);
    EXPECT_EQ(std::string(out), onDisk);
    EXPECT_FALSE(Exists(extracted));
    // A disk hit extracts nothing, so the temporary folder ends up empty.
    EXPECT_TRUE(ListFolder(scratch.Temp()).empty());

    // Letter case does not matter for files on disk either; the path comes back as asked.
    const std::string otherCase = scratch.Root() + "/WEN/05.PNG";
    ASSERT_EQ(Resolve(otherCase.c_str()), 1);
    EXPECT_EQ(std::string(out), otherCase);
}

TEST_F(ArchiveLookup, FirstOfTwoEqualNamesWins) {
    // The second name differs only in case and so matches too; the first matching record is the
    // one extracted.
    UseContainer(BuildContainer({{"dup.txt", Pack(Text("first"))}, {"DUP.TXT", Pack(Text("second"))}}, false).bytes);
    ASSERT_EQ(Resolve("dup.txt"), 1);
    EXPECT_EQ(ReadFile(out), Text("first"));
}

TEST_F(ArchiveLookup, NamesMustMatchWhole) {
    UseContainer(BuildContainer({{"back0.png", Pack(kPicture)}}, false).bytes);
    // A cut extension, an added letter, a dropped or added leading letter, a trailing slash and a
    // missing extension all miss, while the container stays usable.
    for (const char* request : {"back0.pn", "back0.png2", "ack0.png", "xback0.png", "back0.png/", "back0"}) {
        SCOPED_TRACE(request);
        EXPECT_EQ(Resolve(request), 0);
        EXPECT_STREQ(out, "");
    }
    EXPECT_EQ(engine.mediaArchive->enabled, 1);
}

TEST_F(ArchiveLookup, OneExtractionAtATimePerReader) {
    UseContainer(BuildContainer({{"05.png", Pack(kPicture)}, {"beep.wav", Pack(kSound)}}, false).bytes);
    ASSERT_EQ(Resolve("05.png"), 1);
    ASSERT_EQ(Resolve("beep.wav"), 1);
    // The first extraction was deleted when the second was made.
    EXPECT_EQ(ListFolder(scratch.Temp()).size(), 1u);
    // The other reader keeps its own file.
    ASSERT_EQ(Resolve("05.png", engine.musicArchive), 1);
    EXPECT_EQ(ListFolder(scratch.Temp()).size(), 2u);

    // A miss still deletes the reader's last file.
    EXPECT_EQ(Resolve("missing.png"), 0);
    // Counts so far: 1 after two media lookups, 2 once the music reader extracts, back to 1 after
    // the media miss.
    EXPECT_EQ(ListFolder(scratch.Temp()).size(), 1u);
    // Naming the containers again deletes it too, and so does destruction.
    ASSERT_EQ(Resolve("beep.wav"), 1);
    // Media gets the container again and music an empty name; both readers drop their extractions,
    // so the count reaches 0.
    SetArchiveNames(StrVal(containerPath.c_str()), StrVal());
    EXPECT_STREQ(engine.musicArchive->containerPath, "");
    EXPECT_STREQ(engine.mediaArchive->lastExtractedPath, "");
    EXPECT_EQ(ListFolder(scratch.Temp()).size(), 0u);
    ASSERT_EQ(Resolve("beep.wav"), 1);
    // Destroying the reader deletes the file it extracted just before.
    DestroyArchiveReader(engine.mediaArchive);
    engine.mediaArchive = nullptr;
    EXPECT_TRUE(ListFolder(scratch.Temp()).empty());
}

TEST_F(ArchiveLookup, EmptyRequestClearsOut) {
    UseContainer(BuildContainer({{"beep.wav", Pack(kSound)}}, false).bytes);
    EXPECT_EQ(Resolve(""), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(ResolveMediaFile(engine.mediaArchive, nullptr, out), 0);
    std::string tooLong(kArchivePathSize, 'a');
    // A request of kArchivePathSize characters is one byte too long to fit out with its
    // terminator, so like the empty and null requests it misses with out cleared and the reader
    // still enabled.
    EXPECT_EQ(Resolve(tooLong.c_str()), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(engine.mediaArchive->enabled, 1);
}

// Containers that cannot be used switch the reader off until it is named again.
TEST_F(ArchiveLookup, UnusableContainersDisableTheReader) {
    struct Case {
        const char* what;
        std::string path;
    };
    const std::string badMagic = scratch.Root() + "/bad.sbx";
    Bytes wrong = BuildContainer({{"beep.wav", Pack(kSound)}}, false).bytes;
    wrong[wrong.size() - 5] = 'x';  // "sbx" instead of "sbX"
    WriteFile(badMagic, wrong);
    // Each name disables the reader when a lookup tries to open it, and out keeps the marker
    // Resolve wrote.
    const Case cases[] = {
        {"empty name", ""},
        {"missing file", scratch.Root() + "/none.sbx"},
        {"a folder, such as the program's folder", scratch.Root()},
        {"wrong magic", badMagic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetArchiveNames(StrVal(c.path.c_str()), StrVal(c.path.c_str()));
        EXPECT_EQ(Resolve("beep.wav"), 0);
        EXPECT_STREQ(out, "untouched");
        EXPECT_EQ(engine.mediaArchive->enabled, 0);
    }
    // Once disabled, a good container at the same path is not opened again...
    WriteFile(badMagic, BuildContainer({{"beep.wav", Pack(kSound)}}, false).bytes);
    EXPECT_EQ(Resolve("beep.wav"), 0);
    EXPECT_STREQ(out, "untouched");
    // ...but plain files are still found, and naming it again enables it.
    ASSERT_EQ(Resolve(badMagic.c_str()), 1);
    // Naming the media reader again enables it, and the rewritten good container now opens.
    SetArchiveNames(StrVal(badMagic.c_str()), StrVal());
    EXPECT_EQ(Resolve("beep.wav"), 1);
}

TEST_F(ArchiveLookup, ContainerNameIsFoundInAnyCaseAndTooLongNamesAreRefused) {
    WriteFile(containerPath, BuildContainer({{"beep.wav", Pack(kSound)}}, false).bytes);
    const std::string upper = scratch.Root() + "/GAME.SBX";
    // The file was written as game.sbx but is named in capitals, so container names are matched in
    // any case.
    SetArchiveNames(StrVal(upper.c_str()), StrVal());
    EXPECT_EQ(Resolve("beep.wav"), 1);

    const std::string tooLong(kArchivePathSize, 'x');
    // The name does not fit the reader's path field with its terminator, so it is refused whole
    // and containerPath stays empty.
    SetArchiveNames(StrVal(tooLong.c_str()), StrVal());
    EXPECT_STREQ(engine.mediaArchive->containerPath, "");
}

// Broken containers: the lookup answers "not found", leaves no file behind,
// and the reader stays enabled (the container itself is still a container).
TEST_F(ArchiveLookup, HostileContainersFailCleanly) {
    // The third argument puts the first entry at offset 16; goodFromEnd stores its offsets counted
    // from the end.
    const Container good = BuildContainer({{"beep.wav", Pack(kSound)}, {"pic.png", Pack(kPicture)}}, false, 16);
    const Container goodFromEnd = BuildContainer({{"beep.wav", Pack(kSound)}}, true);
    // A record is one length byte, the name, a 4-byte offset O, then a 4-byte packed size;
    // beep.wav has eight letters, so O lies 9 bytes into its record and the size 4 bytes after
    // that.
    const size_t offsetAt = good.recordPositions[0] + 1 + 8;  // O of "beep.wav"
    const size_t sizeAt = offsetAt + 4;
    const int32_t fileSize = static_cast<int32_t>(good.bytes.size());
    const int32_t packedSize = static_cast<int32_t>(Pack(kSound).size());

    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Takes the bytes by value, so each case patches its own copy of good.
    auto patched = [](Bytes bytes, size_t at, int32_t value) {
        PatchLe32(bytes, at, value);
        return bytes;
    };
    auto withName = [&](const std::string& name) {
        return BuildContainer({{name, Pack(kSound)}}, false).bytes;
    };
    // A marker and a zero directory offset with nothing else; shortFile is one byte shorter than
    // any trailer.
    Bytes trailerOnly = {'s', 'b', 'X', 0, 0, 0, 0};
    Bytes shortFile = {'b', 'X', 0, 0, 0, 0};
    Bytes noEndRecord = good.bytes;
    // Removes the directory but keeps the 7-byte trailer and points the trailer at itself. The
    // insertion then lands at that offset, so the directory starts with a record whose length byte
    // 20 claims more name bytes than the two before the trailer.
    noEndRecord.erase(noEndRecord.begin() + static_cast<long>(good.directoryPosition), noEndRecord.end() - 7);
    PatchLe32(noEndRecord, noEndRecord.size() - 4, static_cast<int32_t>(noEndRecord.size() - 7));
    noEndRecord.insert(noEndRecord.end() - 7, {20, 'b', 'e'});  // a record cut short by the trailer
    Bytes sizeWordTooBig = good.bytes;
    // The first 4 bytes of a packed entry hold the unpacked size; here it claims one byte more
    // than the stream holds.
    PatchLe32(sizeWordTooBig, static_cast<size_t>(good.offsets[0]), static_cast<int32_t>(kSound.size() + 1));
    Bytes sizeWordHuge = good.bytes;
    PatchLe32(sizeWordHuge, static_cast<size_t>(good.offsets[0]), -1);
    Bytes corruptStream = good.bytes;
    // Changes every stream byte after the size word, leaving the size word and the directory as
    // they were.
    for (int32_t k = 4; k < packedSize; ++k) corruptStream[static_cast<size_t>(good.offsets[0] + k)] ^= 0x5A;

    // Each case has a single defect. For example, "entry runs past the end" sets O to fileSize -
    // packedSize + 1, so the packed bytes end one byte beyond the file.
    const Case cases[] = {
        {"directory offset past the end", patched(good.bytes, good.bytes.size() - 4, fileSize + 1)},
        {"directory offset before the start", patched(good.bytes, good.bytes.size() - 4, -fileSize - 1)},
        {"directory offset at INT32_MIN", patched(good.bytes, good.bytes.size() - 4, INT32_MIN)},
        {"directory pointing at the trailer", patched(good.bytes, good.bytes.size() - 4, fileSize - 7)},
        {"only a trailer", trailerOnly},
        {"shorter than a trailer", shortFile},
        {"directory runs into the end of file", noEndRecord},
        {"entry offset past the end", patched(good.bytes, offsetAt, fileSize)},
        {"entry offset negative", patched(good.bytes, offsetAt, -5)},
        {"entry offset from the end before the start",
         patched(goodFromEnd.bytes, goodFromEnd.recordPositions[0] + 1 + 8, -static_cast<int32_t>(goodFromEnd.bytes.size()) - 1)},
        {"entry runs past the end", patched(good.bytes, offsetAt, fileSize - packedSize + 1)},
        {"packed size negative", patched(good.bytes, sizeAt, -1)},
        {"packed size INT32_MIN", patched(good.bytes, sizeAt, INT32_MIN)},
        {"packed size 0", patched(good.bytes, sizeAt, 0)},
        {"packed size 3", patched(good.bytes, sizeAt, 3)},
        {"packed size larger than the file", patched(good.bytes, sizeAt, INT32_MAX)},
        {"packed size cuts the stream", patched(good.bytes, sizeAt, packedSize - 1)},
        {"size word larger than the stream's bytes", sizeWordTooBig},
        {"size word 0xFFFFFFFF", sizeWordHuge},
        {"stream bytes corrupted", corruptStream},
        {"name with a slash", withName("sub/beep.wav")},
        {"name with a backslash", withName("sub\\beep.wav")},
        {"name with a NUL", withName(std::string("beep.wav\0x", 10))},
        {"name with a control byte", withName("beep\n.wav")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseContainer(c.bytes);
        // The request's folder part is ignored, so the defect alone must decide the miss.
        EXPECT_EQ(Resolve("sounds/beep.wav"), 0);
        EXPECT_STREQ(out, "");
        EXPECT_EQ(engine.mediaArchive->enabled, 1);
        EXPECT_STREQ(engine.mediaArchive->lastExtractedPath, "");
        EXPECT_TRUE(ListFolder(scratch.Temp()).empty());
    }
    // The folder names "." and ".." are never entries, even when asked for.
    for (const char* name : {".", ".."}) {
        UseContainer(withName(name));
        EXPECT_EQ(Resolve((std::string("x/") + name).c_str()), 0);
        EXPECT_TRUE(ListFolder(scratch.Temp()).empty());
    }
    // A control byte in a name is refused even when the request spells it.
    UseContainer(withName("beep\n.wav"));
    EXPECT_EQ(Resolve("beep\n.wav"), 0);
}

TEST_F(ArchiveLookup, ExtractionNeverWritesThroughAnExistingLink) {
    const Container c = BuildContainer({{"beep.wav", Pack(kSound)}}, false);
    UseContainer(c.bytes);
    const std::string victim = scratch.Root() + "/victim.txt";
    WriteFile(victim, Text("keep me"));
    // Plant a link where the extraction will go.
    const std::string target = scratch.Temp() + "sbx" + static_cast<char>('A' + (c.offsets[0] & 0xFF) % 26) +
                               static_cast<char>('A' + (Pack(kSound).size() & 0xFF) % 26) + "beep.wav";
    // The planted name follows the same letter rule: 'A' plus the low byte of the offset, and of
    // the packed size, modulo 26.
    ASSERT_EQ(symlink(victim.c_str(), target.c_str()), 0);
    ASSERT_EQ(Resolve("beep.wav"), 1);
    EXPECT_EQ(std::string(out), target);
    EXPECT_EQ(ReadFile(victim), Text("keep me"));
    struct stat st {};
    ASSERT_EQ(lstat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The link is replaced by a new regular file with mode 0600, and the file it pointed to keeps
    // its text.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(ReadFile(target) == kSound);
}

TEST_F(ArchiveLookup, TemporaryFileThatCannotBeWrittenIsNotFound) {
    // The 252-letter entry plus the sbx prefix and two letters gives a 257-character name, over
    // the usual 255-byte limit for one name.
    UseContainer(BuildContainer({{"beep.wav", Pack(kSound)}, {std::string(252, 'n'), Pack(kSound)}}, false).bytes);
    // A name too long for the file system.
    EXPECT_EQ(Resolve(std::string(252, 'N').c_str()), 0);
    EXPECT_STREQ(out, "");
    // A folder in the way of the file.
    ASSERT_EQ(Resolve("beep.wav"), 1);
    const std::string path = out;
    ASSERT_EQ(Resolve("missing"), 0);
    // The miss just before deleted the extraction, freeing its name for this folder.
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    EXPECT_EQ(Resolve("beep.wav"), 0);
    EXPECT_STREQ(out, "");
    rmdir(path.c_str());
    // A temporary folder that does not exist.
    setenv("TMPDIR", (scratch.Root() + "/gone/").c_str(), 1);
    // TMPDIR now names a folder that does not exist, so the file cannot be created.
    EXPECT_EQ(Resolve("beep.wav"), 0);
    EXPECT_STREQ(out, "");
    // Failures to write the temporary file leave the reader enabled, since the container itself is
    // fine.
    EXPECT_EQ(engine.mediaArchive->enabled, 1);
}

TEST_F(ArchiveLookup, TemporaryPathLongerThanAPathIsRefused) {
    // Nest folders until the temporary folder is about 900 characters long.
    std::string deep = scratch.Root();
    while (deep.size() < 900) {
        deep += "/" + std::string(100, 'd');
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    }
    // The trailing slash is kept because results begin with deep followed by /sbx.
    setenv("TMPDIR", (deep + "/").c_str(), 1);
    UseContainer(BuildContainer({{std::string(200, 'n'), Pack(kSound)}, {"beep.wav", Pack(kSound)}}, false).bytes);
    EXPECT_EQ(Resolve(std::string(200, 'n').c_str()), 0);
    EXPECT_STREQ(out, "");
    // The 200-letter name would make the temporary path too long, so nothing is written, while the
    // short name below still extracts into the deep folder.
    EXPECT_TRUE(ListFolder(deep).empty());
    ASSERT_EQ(Resolve("beep.wav"), 1);
    EXPECT_EQ(std::string(out).rfind(deep + "/sbx", 0), 0u);
}

}  // namespace
