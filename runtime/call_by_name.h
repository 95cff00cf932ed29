// CALLBYNAME: calls one of the program's own functions by a name held in a
// text, through the program's table of named functions.
#pragma once

#include "runtime/strval.h"

struct CallByNameEntry {
    void (*function)();
    const char* name;   // null in the row that ends the table
};

// The program's table; this game's holds only the end row. Null restores it.
void SetCallByNameTable(const CallByNameEntry* table);

// Calls the first row whose name equals name (case kept) and answers 1; else
// sends CALLBYNAME "name" *** failed *** to the debug output and answers 0.
double CALLBYNAME(const StrVal& name);
