// The media-file lookup: a file on disk wins, else the entry of that name is
// unpacked from the archive container ("Shoeboxing") into a temporary file.
// Entry packing itself lives in archive_pack.h.
#pragma once

#include <cstdint>

class StrVal;

// Paths are limited to 1023 characters plus the terminator.
constexpr int kArchivePathSize = 1024;

// A node of a reader's entry list. No lookup fills the list; it is kept so
// that whoever adds nodes has them released with the reader.
struct ArchiveEntryNode {
    ArchiveEntryNode* next;
};

struct ArchiveReader {
    uint8_t enabled;                             // cleared for good when the container is unusable
    char containerPath[kArchivePathSize];        // "/" or "\" separators; empty = none
    char lastExtractedPath[kArchivePathSize];    // temporary file of the last extraction; empty = none
    ArchiveEntryNode* entries;
};

// Enabled, both paths empty, list head null.
ArchiveReader* CreateArchiveReader();
// Deletes the last extracted file, frees the entry list and the record.
// Null does nothing.
void DestroyArchiveReader(ArchiveReader* reader);

// For engine.mediaArchive and then engine.musicArchive (a null reader is
// skipped): enables it, deletes its last extracted file, frees its entry list
// and names its container. A name longer than 1023 characters is refused and
// leaves the container path empty.
void SetArchiveNames(const StrVal& mediaContainer, const StrVal& musicContainer);

// Finds requested (a terminated path, "/" or "\" separators) on disk or in the
// reader's container. Returns 1 with out holding the path to open: requested
// itself for a file on disk (open it through host::ResolveCase, since the
// lookup ignores letter case), else the full path of the temporary file the
// entry was unpacked into. Returns 0 when the file is found nowhere; out is
// then empty or, when the reader is or becomes disabled, untouched.
// out needs kArchivePathSize bytes and may be the same buffer as requested.
int ResolveMediaFile(ArchiveReader* reader, const char* requested, char* out);

// A program whose lookup differs (the handheld unpacks onto its SD card)
// installs its own; ResolveMediaFile then answers through it. Null restores
// the lookup above.
using MediaFileResolver = int (*)(ArchiveReader* reader, const char* requested, char* out);
void SetMediaFileResolver(MediaFileResolver resolver);
