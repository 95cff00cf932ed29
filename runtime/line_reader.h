// The engine's line reader, shared by the settings loader, the file channels
// and the line-slot file: one text line from an open descriptor, read in
// 64-byte pieces, at most 1024 bytes.
#pragma once

#include <cstdint>

constexpr int kLineLimit = 1024;
constexpr int kLinePiece = 64;

// Reads the line at the descriptor's position into line (kLineLimit + 1
// bytes; the line is zero-terminated and may itself hold zero bytes). The
// file position is left just behind the line feed; a short read counts as if
// a line feed followed it, so after the last line the position lies one past
// the end. A carriage return before the line feed is dropped.
// Returns false when the file ended (or a read failed) before any byte of a
// line. length: the line's bytes; consumed: how far the position moved.
bool ReadEngineLine(int fd, char* line, int* length, uint32_t* consumed);
