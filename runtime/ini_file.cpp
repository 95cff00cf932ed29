// Loading, saving, lookup and change of an IniFile. The grammar is lenient:
// lines that do not fit are skipped without notice.
#include "runtime/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "runtime/archive.h"
#include "runtime/engine_state.h"
#include "runtime/file_system_access.h"
#include "runtime/line_reader.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool EndsToken(char c) { return c == 0 || c == '=' || IsBlank(c); }

const char* SkipBlanks(const char* p) {
    while (IsBlank(*p)) ++p;
    return p;
}

StrVal TextOf(const char* start, size_t n) {
    StrVal text;
    char* buffer = StrValBuffer(text, static_cast<int>(n) + 1);
    std::memcpy(buffer, start, n);
    buffer[n] = 0;
    text.length = static_cast<int32_t>(n);
    return text;
}

bool SameNoCase(const StrVal& a, const StrVal& b) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(StrValCStr(a));
    const unsigned char* q = reinterpret_cast<const unsigned char*>(StrValCStr(b));
    for (;; ++p, ++q) {
        unsigned char x = (*p >= 'A' && *p <= 'Z') ? *p + 32 : *p;
        unsigned char y = (*q >= 'A' && *q <= 'Z') ? *q + 32 : *q;
        if (x != y) return false;
        if (x == 0) return true;
    }
}

int FindSection(const IniFile& table, const StrVal& name) {
    for (int32_t i = 0; i < table.sections.Count(); ++i)
        if (SameNoCase(table.sections[i].name, name)) return i;
    return -1;
}

// A key as the index holds it: its text up to any zero byte, ASCII letters
// in lower case, so that it matches where SameNoCase does.
std::string FoldedKey(const StrVal& key) {
    std::string folded(StrValCStr(key));
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return folded;
}

int FindKey(const IniSection& section, const StrVal& key) {
    const auto place = section.keyIndex.find(FoldedKey(key));
    return place == section.keyIndex.end() ? -1 : place->second.first;
}

// The first position among the section's keys of a folded key it holds.
int32_t FirstPosition(const IniSection& section, const std::string& folded) {
    for (int32_t i = 0; i < section.keys.Count(); ++i)
        if (FoldedKey(section.keys[i].key) == folded) return i;
    return -1;
}

void AppendKey(IniSection& section, IniKey&& entry) {
    IniKeyPlace& place = section.keyIndex[FoldedKey(entry.key)];
    if (place.count++ == 0) place.first = section.keys.Count();
    section.keys.Append(std::move(entry));
}

// Removes key k; the section's last key takes its position.
void RemoveKey(IniSection& section, int32_t k) {
    const int32_t last = section.keys.Count() - 1;
    const std::string removed = FoldedKey(section.keys[k].key);
    const std::string moved = FoldedKey(section.keys[last].key);
    section.keys.RemoveAt(k);
    // Only a key held more than once needs a search for its new first place.
    auto gone = section.keyIndex.find(removed);
    if (--gone->second.count == 0) {
        section.keyIndex.erase(gone);
    } else {
        gone->second.first = FirstPosition(section, removed);
    }
    if (k == last) return;
    IniKeyPlace& place = section.keyIndex[moved];
    if (place.first == last || k < place.first) place.first = k;
}

// False for a key a save would write so that a load reads something else:
// one that starts a comment or a section line, or holds a separator.
bool KeyFits(const StrVal& key) {
    const char* text = StrValCStr(key);
    const int32_t length = StrValLength(key);
    if (length > 0 && (text[0] == '[' || text[0] == ';')) return false;
    for (int32_t i = 0; i < length; ++i)
        if (text[i] == 0 || text[i] == '=' || IsBlank(text[i])) return false;
    return true;
}

// False for a section name that a save would write so that a load reads
// another name: one that holds a blank, a tab, a CR, an LF, "=" or a zero
// byte, which end the name, or one whose section line the line reader cuts.
// The "]" that ends a name is kept, since the loader drops only the one the
// save adds. The unnamed section fits: a save writes it first.
bool SectionFits(const StrVal& name) {
    const char* text = StrValCStr(name);
    const int32_t length = StrValLength(name);
    for (int32_t i = 0; i < length; ++i)
        if (text[i] == 0 || text[i] == '=' || IsBlank(text[i])) return false;
    if (length + 2 <= kLineLimit) return true;
    // One byte too long: the closing "]" makes a line of its own, which the
    // loader skips, but a last "]" of the name itself is then taken for it.
    return length + 1 == kLineLimit && text[length - 1] != ']';
}

// Keys read since the last section line, and the name they will be stored under.
struct LoadState {
    StrVal sectionName;
    GrowArray<IniKey> pending{32, 32};
};

void StorePending(IniFile& table, LoadState& state) {
    if (state.pending.Count() == 0) return;
    IniSection section;
    section.name = state.sectionName;
    for (int32_t i = 0; i < state.pending.Count(); ++i) AppendKey(section, std::move(state.pending[i]));
    table.sections.Append(std::move(section));
    state.pending.Clear();
}

void ParseLine(IniFile& table, LoadState& state, const char* line) {
    const char* p = SkipBlanks(line);
    if (*p == 0 || *p == ';') return;
    if (*p == '[') {
        StorePending(table, state);
        const char* start = SkipBlanks(p + 1);
        const char* end = start;
        while (!EndsToken(*end)) ++end;
        size_t n = static_cast<size_t>(end - start);
        if (n > 0 && start[n - 1] == ']') --n;
        // Empty brackets close the pending keys but keep the current name.
        if (n > 0) state.sectionName = TextOf(start, n);
        return;
    }
    const char* keyEnd = p;
    while (!EndsToken(*keyEnd)) ++keyEnd;
    if (*keyEnd == 0) return;
    const char* at = *keyEnd == '=' ? keyEnd : SkipBlanks(keyEnd);
    if (*at != '=') return;
    const char* value = SkipBlanks(at + 1);
    size_t valueLength = std::strlen(value);
    // Trailing control characters go; trailing blanks stay.
    while (valueLength > 0 && static_cast<unsigned char>(value[valueLength - 1]) < 32) --valueLength;
    if (valueLength == 0) return;
    IniKey entry;
    entry.key = TextOf(p, static_cast<size_t>(keyEnd - p));
    entry.value = TextOf(value, valueLength);
    state.pending.Append(std::move(entry));
}

// Resolves a settings file name through the media lookup, so that a file
// packed in the archive container is found too; on success the name becomes
// the path to open.
void ResolveSettingsName(StrVal& name) {
    char path[kArchivePathSize] = {};
    if (ResolveMediaFile(engine.mediaArchive, StrValCStr(name), path) == 1) name = StrVal(path);
}

// Appends a name, key or value as one line's part: a line break inside it
// becomes a blank, so that it cannot start lines of its own in the file.
void AppendText(std::string& out, const StrVal& text) {
    const size_t start = out.size();
    out.append(StrValCStr(text), static_cast<size_t>(StrValLength(text)));
    for (size_t i = start; i < out.size(); ++i)
        if (out[i] == '\r' || out[i] == '\n') out[i] = ' ';
}

void AppendSection(std::string& out, const IniSection& section) {
    out += '[';
    AppendText(out, section.name);
    out += "]\r\n";
    for (int32_t k = 0; k < section.keys.Count(); ++k) {
        AppendText(out, section.keys[k].key);
        out += '=';
        AppendText(out, section.keys[k].value);
        out += "\r\n";
    }
}

// The unnamed sections come first, in their order, then the named ones in
// theirs: the loader gives the keys before every section line to "", but a
// "[]" after another section only closes that one and keeps its name. Each
// unnamed section keeps its "[]" line, so that several stay apart.
std::string Serialise(const IniFile& table) {
    std::string out;
    for (bool unnamed : {true, false})
        for (int32_t s = 0; s < table.sections.Count(); ++s)
            if ((StrValLength(table.sections[s].name) == 0) == unnamed) AppendSection(out, table.sections[s]);
    return out;
}

}  // namespace

void IniFileClear(IniFile& table) {
    table.sections.Clear();
    table.fileName = StrVal();
    table.dirty = 0;
}

void IniFileLoad(IniFile& table, StrVal& name) {
    IniFileClear(table);
    // Saves go to the name the program gave, also when the settings were read
    // from an archive entry's temporary file, so that the changes survive.
    table.fileName = name;
    ResolveSettingsName(name);
    table.sections.SetGrowth(16, 8);
    int fd = OpenExistingForRead(StrValCStr(name));
    if (fd < 0) return;
    LoadState state;
    char line[kLineLimit + 1] = {};
    int length = 0;
    uint32_t consumed = 0;
    while (ReadEngineLine(fd, line, &length, &consumed)) ParseLine(table, state, line);
    StorePending(table, state);
    CloseFile(fd);
}

bool IniFileSave(IniFile& table) {
    if (table.dirty != 1 || StrValLength(table.fileName) == 0) return false;
    std::string target = HostPathForCreate(StrValCStr(table.fileName));
    if (target.empty()) return false;
    // The old file stays in place until the new one is complete on disk.
    return ReplaceFileContents(target, Serialise(table));
}

StrVal IniFileGet(const IniFile& table, const StrVal& section, const StrVal& key) {
    int s = FindSection(table, section);
    if (s < 0) return StrVal("NO_DATA");
    int k = FindKey(table.sections[s], key);
    if (k < 0) return StrVal("NO_DATA");
    return table.sections[s].keys[k].value;
}

void IniFilePut(IniFile& table, const StrVal& section, const StrVal& key, const StrVal& value) {
    // A removal (empty key) takes any name: it can only find one the table holds.
    if (!KeyFits(key) || (StrValLength(key) > 0 && !SectionFits(section))) return;
    int s = FindSection(table, section);
    if (StrValLength(key) == 0) {
        if (s < 0) return;
        table.sections.RemoveAt(s);
        table.dirty = 1;
        return;
    }
    if (s < 0) {
        IniSection fresh;
        fresh.name = section;
        table.sections.Append(fresh);
        s = table.sections.Count() - 1;
    }
    IniSection& target = table.sections[s];
    int k = FindKey(target, key);
    if (k >= 0 && StrValLength(value) > 0) {
        target.keys[k].value = value;
    } else if (k >= 0) {
        RemoveKey(target, k);
    } else {
        IniKey entry;
        entry.key = key;
        entry.value = value;
        AppendKey(target, std::move(entry));
    }
    table.dirty = 1;
}
