// The handheld program's file rules, installed into the shared runtime at
// start-up: the file commands, file channels, settings and line-slot files
// find names through the case-insensitive lookup, write through
// OpenNoCaseForWrite and flush the card after each channel close; the media
// lookup unpacks archive entries onto the SD card.
#pragma once

struct ArchiveReader;

// Where extracted archive entries go: the SD card's root folder.
constexpr char kExtractFolder[] = "/mnt/sd/";

// The media-file lookup with the engine's container rules: 1 with the path
// to open in out (the requested path itself for a file on the card, else
// the extracted file), 0 when the file is nowhere. Traces on standard output.
int HandheldResolveMediaFile(ArchiveReader* reader, const char* requested, char* out);

// Installs the rules and the media lookup above into the runtime.
void InstallHandheldFiles();
