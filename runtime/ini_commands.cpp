// The global settings table and the BASIC commands on it. The table lives
// until the process ends; the runtime unit's finaliser saves and empties it.
#include "runtime/ini_commands.h"

IniFile& GlobalIniFile() {
    // Never destroyed, so no static destructor can run before the finaliser.
    static IniFile* table = new IniFile();
    return *table;
}

void IniOpen(const StrVal& file) {
    IniFile& table = GlobalIniFile();
    IniFileSave(table);
    StrVal name(file);
    IniFileLoad(table, name);
}

StrVal IniGet(const StrVal& section, const StrVal& key) { return IniFileGet(GlobalIniFile(), section, key); }

void IniPut(const StrVal& section, const StrVal& key, const StrVal& value) {
    IniFilePut(GlobalIniFile(), section, key, value);
}
