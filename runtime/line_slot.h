// The line-slot file: random access by line number to the lines of one small
// text file held in memory (256 slots of up to 1023 bytes). Naming another
// file writes a changed one back and loads the other; errors 3 and 7 are
// recorded here but never end the program.
#pragma once

#include <cstdint>

#include "runtime/strval.h"

constexpr int kSlotCount = 256;
constexpr int kSlotSize = 1024;   // a slot's text and its terminator

struct SlotFile {
    char fileName[kSlotSize];            // as the program gave it; empty = none
    char lines[kSlotCount][kSlotSize];   // each slot's bytes, then a terminator
    int32_t lengths[kSlotCount];         // how many bytes each slot holds, zero bytes included
    int32_t highest;                     // highest slot read or written; 0 when none
    uint8_t dirty;                       // 1 after a write, 0 after loading
};

// The commands. A slot is the number truncated toward zero, 0 to 255.
// Reads answer "NO_FILE" when the file cannot be found or opened and
// "NO_DATA" for an empty slot or a slot above 255; numbers read as atof does.
// A line read from the file is text up to its first zero byte; the
// write-back keeps its other bytes.
void ReadSlotText(const StrVal& file, double slot, StrVal& out);
void ReadSlotNumber(const StrVal& file, double slot, double& out);
// The text keeps at most 1023 bytes; numbers are written by the number rule.
void WriteSlotText(const StrVal& file, double slot, const StrVal& text);
void WriteSlotNumber(const StrVal& file, double slot, double value);

// Makes name the current file (null: none) after writing the current one
// back when it changed. 0, or 3 when the file is not found or does not open
// (the name stays selected with empty slots). A name of 1024 characters or
// more is refused with 3 and selects nothing. The write-back replaces the
// file only once its new contents are complete; the lines past the 256th
// are written back as they were read, and so is the rest of a 256th line
// longer than its slot while that slot is unchanged.
int SlotFileSelect(const char* name);
// 0, or 7 for a slot outside 0..255.
int SlotFileWrite(const char* file, double slot, const char* text);
// 0, 3 or 7 with out set as the read commands describe.
int SlotFileRead(const char* file, double slot, StrVal& out);

// Forgets the current file without writing it back (the unit's set-up).
void SlotFileReset();
// The record, for inspection.
const SlotFile& CurrentSlotFile();
