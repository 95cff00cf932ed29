// File channels: byte layouts on file, positions, lines, seeks and the fatal
// errors 3 and 7.
#include <cmath>
#include <functional>

#include "runtime/file_channels.h"
#include "files_test_support.h"

namespace {

using files_test::FolderTest;
using files_test::ReadFileBytes;
using files_test::WriteFileBytes;

// Renders bytes as uppercase two-digit hex with single spaces between them, for example A0 86 01
// 00; the space is left out only before the first byte, and no bytes give an empty string. The
// 4-byte piece holds a space, two digits and the terminator.
std::string Hex(const std::string& bytes) {
    std::string out;
    char piece[4];
    for (unsigned char c : bytes) {
        std::snprintf(piece, sizeof piece, "%s%02X", out.empty() ? "" : " ", c);
        out += piece;
    }
    return out;
}

using ChannelLayout = FolderTest;

TEST_F(ChannelLayout, WritesLittleEndianAndReadsBack) {
    using Write = std::function<void()>;
    using Read = std::function<double()>;
    // Each case writes one value on channel 0 and names the exact bytes expected on file. It then
    // reads the value back on channel 1 with the matching reader and expects readBack.
    struct Case {
        const char* what;
        Write write;
        const char* bytes;
        Read read;
        double readBack;
    };
    // Each reader starts from -1, so a reader that leaves its value untouched shows up as a
    // mismatch.
    auto u8 = [] { double v = -1; ReadChannelU8(1, v); return v; };
    auto u16 = [] { double v = -1; ReadChannelU16(1, v); return v; };
    auto u32 = [] { double v = -1; ReadChannelU32(1, v); return v; };
    auto f32 = [] { double v = -1; ReadChannelF32(1, v); return v; };
    auto f64 = [] { double v = -1; ReadChannelF64(1, v); return v; };
    auto number = [] { double v = -1; ReadChannelLineNumber(1, v); return v; };
    // The rows show the conversions. 321.9 as u8 drops its fraction, and 321 - 256 = 65 (0x41). -1
    // wraps to all ones, 2^32+5 wraps to 5 and NaN writes zero. 1e300 as f32 overflows to
    // infinity. A number line is the decimal text followed by CR LF.
    const Case cases[] = {
        {"u32 100000", [] { WriteChannelU32(0, 100000); }, "A0 86 01 00", u32, 100000},
        {"u16 -1", [] { WriteChannelU16(0, -1); }, "FF FF", u16, 65535},
        {"u8 321.9", [] { WriteChannelU8(0, 321.9); }, "41", u8, 65},
        {"u8 -1", [] { WriteChannelU8(0, -1); }, "FF", u8, 255},
        {"u32 -1", [] { WriteChannelU32(0, -1); }, "FF FF FF FF", u32, 4294967295.0},
        {"u32 4294967295", [] { WriteChannelU32(0, 4294967295.0); }, "FF FF FF FF", u32, 4294967295.0},
        {"u32 2^32+5", [] { WriteChannelU32(0, 4294967301.0); }, "05 00 00 00", u32, 5},
        {"u32 NaN", [] { WriteChannelU32(0, NAN); }, "00 00 00 00", u32, 0},
        {"f32 0.1", [] { WriteChannelF32(0, 0.1); }, "CD CC CC 3D", f32, static_cast<double>(0.1f)},
        {"f32 1e300", [] { WriteChannelF32(0, 1e300); }, "00 00 80 7F", f32, HUGE_VAL},
        {"f64 1.5", [] { WriteChannelF64(0, 1.5); }, "00 00 00 00 00 00 F8 3F", f64, 1.5},
        {"number line", [] { WriteChannelNumberLine(0, 12.5); }, "31 32 2E 35 0D 0A", number, 12.5},
    };
    for (const Case& c : cases) {
        // Mode 0 opens v.bin for writing and empties it; the answer 1.0 means the open worked.
        ASSERT_EQ(1.0, OpenFileChannel(0, StrVal("v.bin"), 0)) << c.what;
        c.write();
        // Writes leave the position counter where it was, while reads move it; the eof check after
        // the read depends on that.
        EXPECT_EQ(0.0, GetChannelPosition(0)) << "writes leave the counter";
        CloseFileChannel(0);
        EXPECT_EQ(c.bytes, Hex(ReadFileBytes("v.bin"))) << c.what;
        ASSERT_EQ(1.0, OpenFileChannel(1, StrVal("v.bin"), 1)) << c.what;
        EXPECT_EQ(c.readBack, c.read()) << c.what;
        // Once the only value the file holds has been read, the channel reports its end.
        EXPECT_EQ(1.0, GetChannelEof(1)) << c.what;
        CloseFileChannel(1);
    }
}

TEST_F(ChannelLayout, TextsAndLines) {
    // The channel number 7.9 selects channel 7: the fraction is dropped, as the later calls on
    // channel 7 show.
    ASSERT_EQ(1.0, OpenFileChannel(7.9, StrVal("t.txt"), 0));
    WriteChannelBytes(7, StrVal("AB"));
    // An empty text adds no bytes, but WriteChannelLine adds CR LF even after an empty line.
    WriteChannelBytes(7, StrVal(""));
    WriteChannelLine(7, StrVal("line"));
    WriteChannelLine(7, StrVal(""));
    CloseFileChannel(7);
    EXPECT_EQ("ABline\r\n\r\n", ReadFileBytes("t.txt"));
}

using ChannelRead = FolderTest;

TEST_F(ChannelRead, LinesMoveTheCounterBehindTheLineFeed) {
    WriteFileBytes("l.txt", std::string("\x41\x0D\x0A\x42", 4));
    ASSERT_EQ(1.0, OpenFileChannel(3, StrVal("l.txt"), 1));
    StrVal line;
    // The line ends at the line feed. The CR before it is dropped from the text, and the counter
    // moves to 3, just past the LF.
    ReadChannelLine(3, line);
    EXPECT_STREQ("A", StrValCStr(line));
    EXPECT_EQ(3.0, GetChannelPosition(3));
    EXPECT_EQ(0.0, GetChannelEof(3));
    ReadChannelLine(3, line);
    EXPECT_STREQ("B", StrValCStr(line));
    // The last line had no line end: the counter passes the size by one.
    EXPECT_EQ(5.0, GetChannelPosition(3));
    EXPECT_EQ(1.0, GetChannelEof(3));
    // Once the end has been reported, another line read ends the program with the file error.
    EXPECT_EQ(kErrorFile, FATAL_ERROR_OF(ReadChannelLine(3, line)));
}

TEST_F(ChannelRead, BytesStopAtTheFirstZero) {
    WriteFileBytes("b.bin", std::string("\x41\x00\x42\x43\x44", 5));
    ASSERT_EQ(1.0, OpenFileChannel(0, StrVal("b.bin"), 1));
    StrVal text("old");
    // Four bytes are consumed, but the text stops at the zero byte, so the answer is A while the
    // counter reaches 4. The same text also comes back through the out argument.
    EXPECT_STREQ("A", StrValCStr(ReadChannelBytes(0, text, 4)));
    EXPECT_STREQ("A", StrValCStr(text));
    EXPECT_EQ(4.0, GetChannelPosition(0));
    EXPECT_STREQ("", StrValCStr(ReadChannelBytes(0, text, 0)));
    EXPECT_STREQ("", StrValCStr(ReadChannelBytes(99, text, -3))) << "no check for a count <= 0";
    // Reading resumes at byte 4, which holds D.
    EXPECT_STREQ("D", StrValCStr(ReadChannelBytes(0, text, 1)));
}

TEST_F(ChannelRead, SeeksFromStartCurrentAndEnd) {
    WriteFileBytes("s.bin", std::string("\0\1\2\3\4\5\6\7\x8\x9", 10));
    ASSERT_EQ(1.0, OpenFileChannel(0, StrVal("S.BIN"), 1)) << "letter case is ignored";
    double value = 0;
    // Origin -1 counts from the end, so size 10 minus 4 gives 6. The next four bytes, 06 07 08 09,
    // read little endian as 0x09080706.
    SeekChannel(0, -4, -1);
    EXPECT_EQ(6.0, GetChannelPosition(0));
    ReadChannelU32(0, value);
    EXPECT_EQ(0x09080706, value);
    // The offset 2.7 from the start is cut to 2. Origin 5 is neither -1 nor 0 and moves 1 from the
    // current position, which gives 3.
    SeekChannel(0, 2.7, 0);
    SeekChannel(0, 1, 5);
    EXPECT_EQ(3.0, GetChannelPosition(0));
    ReadChannelU8(0, value);
    EXPECT_EQ(3.0, value);
    // A closed channel only moves its counter.
    SeekChannel(5, 42, 0);
    EXPECT_EQ(42.0, GetChannelPosition(5));
}

TEST_F(ChannelRead, OpeningForWritingEmptiesTheFile) {
    WriteFileBytes("w.bin", "old contents");
    ASSERT_EQ(1.0, OpenFileChannel(0, StrVal("w.bin"), 0));
    // A file just opened for writing is empty, so the channel is already at its end.
    EXPECT_EQ(1.0, GetChannelEof(0));
    CloseFileChannel(0);
    EXPECT_EQ("", ReadFileBytes("w.bin"));
    // A missing file, a folder, or a path through missing folders gives 0 rather than ending the
    // program, and channel 0 is left with no file handle (-1).
    EXPECT_EQ(0.0, OpenFileChannel(0, StrVal("missing.bin"), 1));
    ASSERT_EQ(0, mkdir("folder", 0700));
    EXPECT_EQ(0.0, OpenFileChannel(0, StrVal("folder"), 1)) << "a folder is not a file";
    EXPECT_EQ(0.0, OpenFileChannel(0, StrVal("no/such/folder/f.bin"), 0));
    EXPECT_EQ(-1, FileChannelRecord(0).file);
}

using ChannelFatal = FolderTest;

TEST_F(ChannelFatal, BadNumbersAreErrorSeven) {
    // 8 lies above the highest channel used here, 7. -0.5 and -1 are negative, and NaN and 1e30
    // are no channel numbers at all. Each must end the program with the argument error.
    const double bad[] = {8, -0.5, -1, NAN, 1e30};
    for (double channel : bad) {
        EXPECT_EQ(kErrorArgument, FATAL_ERROR_OF(GetChannelEof(channel))) << channel;
        EXPECT_EQ(kErrorArgument, FATAL_ERROR_OF(WriteChannelU8(channel, 1))) << channel;
        EXPECT_EQ(kErrorArgument, FATAL_ERROR_OF(OpenFileChannel(channel, StrVal("x"), 0)))
            << channel;
    }
}

TEST_F(ChannelFatal, FailedReadsAndWritesAreErrorThree) {
    double value = 0;
    StrVal text;
    EXPECT_EQ(1.0, GetChannelEof(4)) << "a closed channel is at its end";
    EXPECT_EQ(kErrorFile, FATAL_ERROR_OF(ReadChannelU8(4, value)));
    EXPECT_EQ(kErrorFile, FATAL_ERROR_OF(WriteChannelU8(4, 1)));
    EXPECT_EQ(kErrorFile, FATAL_ERROR_OF(ReadChannelLine(4, text)));
    WriteFileBytes("two.bin", "ab");
    ASSERT_EQ(1.0, OpenFileChannel(4, StrVal("two.bin"), 1));
    // Only two bytes are there, so the four-byte read fails with the file error.
    EXPECT_EQ(kErrorFile, FATAL_ERROR_OF(ReadChannelU32(4, value)));
    EXPECT_EQ(kErrorFile, FATAL_ERROR_OF(WriteChannelLine(4, StrVal("x")))) << "read-only channel";
    EXPECT_EQ(1.0, GetChannelEof(4)) << "the counter grew before the failed read";
}

TEST_F(ChannelFatal, AHugeByteCountFailsBeforeAnyRoomIsMade) {
    // A count taken from a hostile file asks for far more than the file holds.
    WriteFileBytes("h.bin", std::string("\xF0\xFF\xFF\x7F" "abc", 7));
    ASSERT_EQ(1.0, OpenFileChannel(0, StrVal("h.bin"), 1));
    double count = 0;
    ReadChannelU32(0, count);
    StrVal text;
    EXPECT_EQ(kErrorFile, FATAL_ERROR_OF(ReadChannelBytes(0, text, count)));
    // The text's capacity stays small, which shows the count is checked against the file before
    // any room is reserved.
    EXPECT_LT(text.capacity, 4096u);
    // Four bytes are asked for with three left. Both failed reads leave the counter at byte 4,
    // since the three-byte read after them still gets abc.
    EXPECT_EQ(kErrorFile, FATAL_ERROR_OF(ReadChannelBytes(0, text, 4)));
    EXPECT_STREQ("abc", StrValCStr(ReadChannelBytes(0, text, 3)));
}

TEST_F(ChannelFatal, CountsBeyondTheIntegerRangeAreErrorThree) {
    // Counts of 2^31 and more, read from a file or computed, are no counts to
    // skip: the program must not go on with an empty text as if nothing was wrong.
    WriteFileBytes("c.bin", std::string("\xFF\xFF\xFF\xFF\x00\x00\x00\x80" "abc", 11));
    ASSERT_EQ(1.0, OpenFileChannel(0, StrVal("c.bin"), 1));
    double fromFile[2] = {};
    ReadChannelU32(0, fromFile[0]);
    ReadChannelU32(0, fromFile[1]);
    ASSERT_EQ(4294967295.0, fromFile[0]);
    ASSERT_EQ(2147483648.0, fromFile[1]);
    // 2147483647 lies inside the integer range but far above what the file holds, so it fails as
    // well.
    const double tooLarge[] = {fromFile[0], fromFile[1], 2147483647.0, 1e300, INFINITY, NAN};
    for (double count : tooLarge) {
        StrVal text("old");
        EXPECT_EQ(kErrorFile, FATAL_ERROR_OF(ReadChannelBytes(0, text, count))) << count;
    }
    // Counts of zero and below still give the empty text without a check.
    for (double count : {0.0, 0.5, -1.0, -2147483649.0, -1e300, -double(INFINITY)}) {
        StrVal text("old");
        // The error code is cleared first, so the check after the read shows that no error was
        // recorded.
        engine.errorCode = 0;
        // Channel 99 is no valid channel, yet a count below one byte, such as 0.5, answers the
        // empty text without touching the channel.
        EXPECT_STREQ("", StrValCStr(ReadChannelBytes(99, text, count))) << count;
        EXPECT_EQ(0.0, engine.errorCode) << count;
    }
    StrVal text;
    EXPECT_STREQ("abc", StrValCStr(ReadChannelBytes(0, text, 3)));
}

TEST_F(ChannelFatal, TheProgramEndClosesEveryChannel) {
    WriteFileBytes("a.bin", "a");
    for (int channel = 0; channel < kFileChannelCount; ++channel)
        ASSERT_EQ(1.0, OpenFileChannel(channel, StrVal("a.bin"), 1));
    // Closing resets every record to no file (-1) and position 0.
    CloseAllFileChannels();
    for (int channel = 0; channel < kFileChannelCount; ++channel) {
        EXPECT_EQ(-1, FileChannelRecord(channel).file);
        EXPECT_EQ(0.0, GetChannelPosition(channel));
    }
}

}  // namespace
