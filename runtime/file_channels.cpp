// The eight file channels over POSIX descriptors. Nothing is buffered: every
// value is one read or write. Integer writers keep the low bits of the number
// truncated toward zero (numbers beyond 32 bits wrap modulo 2^32).
#include "runtime/file_channels.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/file_system_access.h"
#include "runtime/line_reader.h"

namespace {

// One record per channel 0 to 7. Each starts closed (file -1), and each is reset to that state
// whenever it is closed.
FileChannel channels[kFileChannelCount];

// The channel record for a number 0 <= n < 8 (truncated); else fatal error 7.
FileChannel& Channel(double channel) {
    // The negated test also rejects NaN. 7.9 passes and truncates to channel 7, while 8 or -0.5 is
    // fatal.
    if (!(channel >= 0.0 && channel < kFileChannelCount)) FatalRuntimeError(kErrorArgument);
    return channels[DoubleToInt(channel)];
}

void CloseRecord(FileChannel& record) {
    CloseFile(record.file);
    // The record returns to its defaults, so a reopened channel counts size and position from zero
    // again.
    record = FileChannel();
}

// Reads size bytes little-endian; the counter grows first, as the engine does.
uint64_t ReadLittleEndian(double channel, int size) {
    FileChannel& record = Channel(channel);
    record.position += static_cast<uint32_t>(size);
    unsigned char bytes[8] = {};
    // bytes holds 8, so size is 1 to 8. A closed channel (descriptor -1) fails inside ReadFully
    // and ends the program with error 3.
    if (!ReadFully(record.file, bytes, static_cast<size_t>(size))) FatalRuntimeError(kErrorFile);
    uint64_t value = 0;
    // The value is built from the last byte down: bytes 34 12 give 0x1234.
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

void WriteBytes(double channel, const void* data, size_t size) {
    FileChannel& record = Channel(channel);
    if (record.file < 0 || !WriteFully(record.file, data, size)) FatalRuntimeError(kErrorFile);
}

void WriteLittleEndian(double channel, uint64_t value, int size) {
    unsigned char bytes[8] = {};
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    WriteBytes(channel, bytes, static_cast<size_t>(size));
}

// The signed result's two's complement bits are kept, so -1 written as U8 becomes byte 0xFF.
uint64_t LowBitsOf(double value) { return static_cast<uint64_t>(DoubleToInt64(value)); }

// Bytes left between the file pointer and the end of the file.
int64_t BytesLeft(int fd) {
    struct stat st{};
    off_t at = lseek(fd, 0, SEEK_CUR);
    // Returns 0 when either call fails, so any positive count then fails in ReadChannelBytes.
    if (fstat(fd, &st) != 0 || at < 0) return 0;
    return static_cast<int64_t>(st.st_size) - static_cast<int64_t>(at);
}

}  // namespace

double OpenFileChannel(double channel, const StrVal& name, double readFlag) {
    FileChannel& record = Channel(channel);
    // Whatever the channel held is closed first, and the counter restarts at 0.
    CloseRecord(record);
    const char* fileName = StrValCStr(name);
    if (DoubleToFlag(readFlag)) {
        int fd = OpenExistingForRead(fileName);
        if (fd < 0) return 0.0;
        struct stat st{};
        fstat(fd, &st);
        record.file = fd;
        // Only the low 32 bits of the file length are kept.
        record.size = static_cast<uint32_t>(st.st_size);
        return 1.0;
    }
    // A write channel keeps size 0; under the default rules CreateForWrite deletes an old file of
    // that name first.
    record.file = CreateForWrite(fileName);
    return record.file >= 0 ? 1.0 : 0.0;
}

void CloseFileChannel(double channel) {
    CloseRecord(Channel(channel));
    // The installed rules' hook runs after every close, even of a channel that was not open.
    FileChannelClosed();
}

double GetChannelEof(double channel) {
    const FileChannel& record = Channel(channel);
    // Compares the counter with the size taken at open, not the file pointer; a write channel
    // (size 0) always reports end of file.
    return FlagToDouble(record.position >= record.size);
}

double GetChannelPosition(double channel) { return static_cast<double>(Channel(channel).position); }

void SeekChannel(double channel, double offset, double mode) {
    FileChannel& record = Channel(channel);
    // The offset is truncated to 32 bits. The counter is updated with unsigned wrap-around, so a
    // negative distance moves it back: position 10, offset -4, mode 1 gives 6.
    int32_t distance = DoubleToInt(offset);
    int whence = SEEK_SET;
    if (mode > 0.0) {
        record.position += static_cast<uint32_t>(distance);
        whence = SEEK_CUR;
    } else if (mode < 0.0) {
        // From the end: size 100 and offset -10 give 90.
        record.position = record.size + static_cast<uint32_t>(distance);
        whence = SEEK_END;
    } else {
        record.position = static_cast<uint32_t>(distance);
    }
    // A closed channel still has its counter moved; the result of lseek is not checked.
    if (record.file >= 0) lseek(record.file, static_cast<off_t>(distance), whence);
}

void ReadChannelU8(double channel, double& out) { out = static_cast<double>(ReadLittleEndian(channel, 1)); }
void ReadChannelU16(double channel, double& out) { out = static_cast<double>(ReadLittleEndian(channel, 2)); }
void ReadChannelU32(double channel, double& out) { out = static_cast<double>(ReadLittleEndian(channel, 4)); }

void ReadChannelF32(double channel, double& out) {
    uint32_t bits = static_cast<uint32_t>(ReadLittleEndian(channel, 4));
    float value = 0.0f;
    // The four bytes are taken as a single-precision float and widened to double without loss.
    std::memcpy(&value, &bits, sizeof value);
    out = static_cast<double>(value);
}

void ReadChannelF64(double channel, double& out) {
    uint64_t bits = ReadLittleEndian(channel, 8);
    std::memcpy(&out, &bits, sizeof out);
}

StrVal ReadChannelBytes(double channel, StrVal& out, double count) {
    // Compared before truncation: a count past the integer range (or NaN) is
    // no count to skip but one that cannot be read.
    const bool readable = count < 2147483647.0;
    const int32_t n = readable ? DoubleToInt(count) : 0;
    // A zero or negative count returns an empty text before Channel is called, so no channel
    // number is checked on this path.
    if (readable && n <= 0) {
        out = StrVal();
        return out;
    }
    FileChannel& record = Channel(channel);
    // A count beyond what the file still holds fails as the short read would,
    // before any room is made for it (the count often comes from the file).
    if (!readable || record.file < 0 || n >= INT32_MAX - 1 || n > BytesLeft(record.file))
        FatalRuntimeError(kErrorFile);
    // One extra byte, zeroed with the rest, ends the text. StrValRecount counts up to the first
    // zero, so bytes 41 00 42 give "A".
    char* buffer = StrValBuffer(out, n + 1);
    std::memset(buffer, 0, static_cast<size_t>(n) + 1);
    // As in ReadLittleEndian, the counter grows before the read.
    record.position += static_cast<uint32_t>(n);
    if (!ReadFully(record.file, buffer, static_cast<size_t>(n))) FatalRuntimeError(kErrorFile);
    StrValRecount(out);
    return out;
}

void ReadChannelLine(double channel, StrVal& out) {
    FileChannel& record = Channel(channel);
    // There is room for kLineLimit characters and a terminator. The counter later advances by
    // consumed, as ReadEngineLine reports it, not by the line's length.
    char* buffer = StrValBuffer(out, kLineLimit + 1);
    std::memset(buffer, 0, kLineLimit + 1);
    int length = 0;
    uint32_t consumed = 0;
    if (record.file < 0 || !ReadEngineLine(record.file, buffer, &length, &consumed)) {
        // The length is made consistent before the error, since a program-end handler installed by
        // tests unwinds instead of exiting.
        StrValRecount(out);
        FatalRuntimeError(kErrorFile);
    }
    record.position += consumed;
    StrValRecount(out);
}

void ReadChannelLineNumber(double channel, double& out) {
    StrVal line;
    ReadChannelLine(channel, line);
    out = ParseNumber(StrValCStr(line));
}

void WriteChannelU8(double channel, double value) { WriteLittleEndian(channel, LowBitsOf(value), 1); }
void WriteChannelU16(double channel, double value) { WriteLittleEndian(channel, LowBitsOf(value), 2); }
void WriteChannelU32(double channel, double value) { WriteLittleEndian(channel, LowBitsOf(value), 4); }

void WriteChannelF32(double channel, double value) {
    // Beyond the float range the value becomes an infinity of its sign.
    float single = value > FLT_MAX ? HUGE_VALF : value < -FLT_MAX ? -HUGE_VALF : static_cast<float>(value);
    uint32_t bits = 0;
    std::memcpy(&bits, &single, sizeof bits);
    // The bits go out little-endian: 1.0f is written as 00 00 80 3F.
    WriteLittleEndian(channel, bits, 4);
}

void WriteChannelF64(double channel, double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    WriteLittleEndian(channel, bits, 8);
}

void WriteChannelBytes(double channel, const StrVal& text) {
    WriteBytes(channel, StrValCStr(text), static_cast<size_t>(StrValLength(text)));
}

void WriteChannelLine(double channel, const StrVal& text) {
    // The text is copied by StrValLength, so embedded zero bytes are written too. The line ending
    // is appended so that one write sends the whole line.
    std::string line(StrValCStr(text), static_cast<size_t>(StrValLength(text)));
    line += "\r\n";
    WriteBytes(channel, line.data(), line.size());
}

void WriteChannelNumberLine(double channel, double value) {
    char line[40] = {};
    int length = FormatNumber(value, line);
    // The line ending goes right after the formatted characters, and one write sends both.
    line[length] = '\r';
    line[length + 1] = '\n';
    WriteBytes(channel, line, static_cast<size_t>(length) + 2);
}

void CloseAllFileChannels() {
    for (FileChannel& record : channels) CloseRecord(record);
}

// Masks with 7 instead of checking, so 9 inspects channel 1 and no error is raised.
const FileChannel& FileChannelRecord(int channel) { return channels[channel & 7]; }
