// IniFile: a settings table of sections holding key/value texts, with its
// load, save, lookup and change. The BASIC commands work on one global table
// (ini_commands.h); the 3D model reader builds local ones.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "runtime/grow_array.h"
#include "runtime/strval.h"

struct IniKey {
    StrVal key;    // as written, case kept
    StrVal value;
};

// Where a key's case-folded text first occurs among a section's keys, and how
// many of its keys fold to it.
struct IniKeyPlace {
    int32_t first = 0;
    int32_t count = 0;
};

struct IniSection {
    StrVal name;   // without brackets; "" for keys before any section line
    GrowArray<IniKey> keys{128, 512};
    // Case-folded key to its first position, kept by the functions below so
    // that a lookup does not search the keys one by one.
    std::unordered_map<std::string, IniKeyPlace> keyIndex;
};

struct IniFile {
    GrowArray<IniSection> sections{128, 512};
    StrVal fileName;    // where a save writes, as the program named it; empty = nowhere
    uint8_t dirty = 0;  // 1 after a change; a load clears it
};

// Empties the table, remembers name as the file name, resolves it through
// the media lookup (replacing the caller's text with the resolved path) and
// reads the file. A file that does not open leaves the table empty.
void IniFileLoad(IniFile& table, StrVal& name);
// Writes the table when it is dirty and named, through a temporary file in
// the same folder that replaces the old file only once it is complete.
// The unnamed sections are written first, so that their keys load back
// under "". Returns true when the file was written. Leaves dirty unchanged.
bool IniFileSave(IniFile& table);
// The value of the first matching key of the first matching section, or
// "NO_DATA". Names and keys match without regard to ASCII letter case.
StrVal IniFileGet(const IniFile& table, const StrVal& section, const StrVal& key);
// Sets, adds or removes (empty value) a key, or removes a section (empty key).
// A key that a save could not write so that a load reads it back (one that
// starts with "[" or ";", or holds "=", a blank, a tab, a CR, an LF or a zero
// byte) is refused without notice: nothing changes. So is a put with a key
// into a section whose name a load would not read back (one that holds "=",
// a blank, a tab, a CR, an LF or a zero byte, or is too long for its line).
void IniFilePut(IniFile& table, const StrVal& section, const StrVal& key, const StrVal& value);
// Drops every section and the file name; not dirty.
void IniFileClear(IniFile& table);
