// The BASIC settings commands over the engine's one global settings table.
#pragma once

#include "runtime/ini_file.h"
#include "runtime/strval.h"

IniFile& GlobalIniFile();

// Saves the global table when it changed, then loads file into it.
void IniOpen(const StrVal& file);
StrVal IniGet(const StrVal& section, const StrVal& key);
// Changes the global table; the file is written by the next IniOpen or at
// the program end.
void IniPut(const StrVal& section, const StrVal& key, const StrVal& value);
