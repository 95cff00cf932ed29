// Reading a picture file from disk for the PNG and BMP readers: the name as the
// engine spells it, exact-length reads, and the size so that a reader can
// refuse a header that promises more bytes than the file holds.
#pragma once

#include <cstddef>
#include <cstdint>

// Engine names are kept in 1024-byte buffers; longer ones are refused.
constexpr size_t kMaxPictureNameLength = 1023;

struct PictureFile {
    int handle = -1;
    int64_t size = 0;       // bytes in the file
    int64_t bytesRead = 0;  // bytes handed out so far
};

// Opens an existing regular file for reading; folders, missing files and
// over-long names fail.
bool OpenPictureFile(PictureFile& file, const char* name);
// Reads exactly count bytes, or fails (a short read is a failure).
bool ReadPictureBytes(PictureFile& file, void* buffer, size_t count);
int64_t PictureBytesLeft(const PictureFile& file);
void ClosePictureFile(PictureFile& file);
