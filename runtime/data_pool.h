// The constant data pool: DATA tables of the program read in order (READ),
// with reading restarted at a chosen table (RESTORE). Reading past the end,
// or with no table selected, is fatal error 20. END is EndProgramNormally in
// errors.h.
#pragma once

#include <cstdint>

#include "runtime/strval.h"

struct DataItem {
    double number;
    const char* text;   // null for a number item
};

struct DataPool {
    const DataItem* items;
    int32_t count;
    int32_t readIndex;  // the next item; 0 after selection
};

// Rewinds pool and makes it current (null: no pool); returns it.
DataPool* SelectDataPool(DataPool* pool);
// The next item as text (numbers by the number-to-text rule).
void ReadDataText(StrVal& out);
// The next item as a number (texts by the text-to-number rule).
void ReadDataNumber(double& out);
