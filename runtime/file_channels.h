// The eight numbered file channels through which a BASIC program reads and
// writes binary and text files, every value little-endian. A bad channel
// number is fatal error 7, a failed read or write fatal error 3; only opening
// reports failure by its result. Channels open plain files only.
#pragma once

#include <cstdint>

#include "runtime/strval.h"

constexpr int kFileChannelCount = 8;

struct FileChannel {
    int file = -1;          // descriptor; -1 while closed
    uint32_t size = 0;      // taken when opened for reading; 0 for writing
    uint32_t position = 0;  // counter kept by the commands, not the file pointer
};

// Read flag != 0: an existing file for reading; 0: a new, empty file.
double OpenFileChannel(double channel, const StrVal& name, double readFlag);
void CloseFileChannel(double channel);
double GetChannelEof(double channel);
double GetChannelPosition(double channel);
// Mode 0: from the start; > 0: from the current position; < 0: from the end.
void SeekChannel(double channel, double offset, double mode);

void ReadChannelU8(double channel, double& out);
void ReadChannelU16(double channel, double& out);
void ReadChannelU32(double channel, double& out);
void ReadChannelF32(double channel, double& out);
void ReadChannelF64(double channel, double& out);
// count bytes; the text holds those before the first zero byte.
StrVal ReadChannelBytes(double channel, StrVal& out, double count);
void ReadChannelLine(double channel, StrVal& out);
void ReadChannelLineNumber(double channel, double& out);

void WriteChannelU8(double channel, double value);
void WriteChannelU16(double channel, double value);
void WriteChannelU32(double channel, double value);
void WriteChannelF32(double channel, double value);
void WriteChannelF64(double channel, double value);
void WriteChannelBytes(double channel, const StrVal& text);
void WriteChannelLine(double channel, const StrVal& text);
void WriteChannelNumberLine(double channel, double value);

// Closes every open channel and clears its record (the program end).
void CloseAllFileChannels();
// The record of a channel, for inspection.
const FileChannel& FileChannelRecord(int channel);
