// The one line-slot file record: loading through the media lookup and the
// engine's line reader, writing back through a temporary file beside it.
#include "runtime/line_slot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "runtime/archive.h"
#include "runtime/convert.h"
#include "runtime/engine_state.h"
#include "runtime/errors.h"
#include "runtime/file_system_access.h"
#include "runtime/line_reader.h"

namespace {

SlotFile slotFile = {};

// The bytes behind the 256th line of the loaded file, written back after the
// slots as they were read. Never destroyed, so the program end can use it.
std::string& LinesPastSlots() {
    static std::string* tail = new std::string();
    return *tail;
}

// The bytes of the 256th line that its slot could not hold when that line
// runs past the line reader's limit; they start the lines past the slots.
// Written back after the slot, with no line end between, while the slot
// still holds what was read.
std::string& LastLineRest() {
    static std::string* rest = new std::string();
    return *rest;
}

constexpr int kSlotTextLimit = kSlotSize - 1;

// A slot number 0..255, or -1 (negative, NaN and huge numbers count as too large).
int SlotIndex(double slot) {
    int32_t index = DoubleToInt(slot);
    return (index >= 0 && index < kSlotCount) ? index : -1;
}

// Copies at most kSlotTextLimit bytes, zero bytes included, into a slot.
void StoreSlot(int index, const char* text, size_t length) {
    if (length > static_cast<size_t>(kSlotTextLimit)) length = kSlotTextLimit;
    std::memcpy(slotFile.lines[index], text, length);
    slotFile.lines[index][length] = 0;
    slotFile.lengths[index] = static_cast<int32_t>(length);
}

void ClearRecord() {
    for (int i = 0; i < kSlotCount; ++i) {
        slotFile.lines[i][0] = 0;
        slotFile.lengths[i] = 0;
    }
    slotFile.fileName[0] = 0;
    slotFile.highest = 0;
    slotFile.dirty = 0;
    LinesPastSlots().clear();
    LastLineRest().clear();
}

// Slots 0 to highest, each ended by CR LF, then the lines past the slots,
// under the name the program gave. The old file stays in place until the new
// one is complete; a file that cannot be created is not written.
void WriteBack() {
    std::string target = HostPathForCreate(slotFile.fileName);
    if (target.empty()) return;
    std::string content;
    for (int i = 0; i <= slotFile.highest; ++i) {
        content.append(slotFile.lines[i], static_cast<size_t>(slotFile.lengths[i]));
        content += i == kSlotCount - 1 && !LastLineRest().empty() ? LastLineRest() : "\r\n";
    }
    content += LinesPastSlots();
    ReplaceFileContents(target, content);
}

int FailSelection() {
    SetRuntimeError(kErrorFile);
    return kErrorFile;
}

void Load(int fd) {
    char line[kLineLimit + 1] = {};
    int length = 0;
    uint32_t consumed = 0;
    for (int i = 0; i < kSlotCount && ReadEngineLine(fd, line, &length, &consumed); ++i) {
        StoreSlot(i, line, static_cast<size_t>(length));
        slotFile.highest = i;
    }
    // The line reader left the file just behind the last line it gave.
    if (slotFile.highest < kSlotCount - 1) return;
    // A line of the reader's full length was cut there, not ended.
    if (length == kLineLimit)
        LastLineRest().assign(line + kSlotTextLimit, static_cast<size_t>(length - kSlotTextLimit));
    char piece[4096];
    ssize_t n = 0;
    while ((n = read(fd, piece, sizeof piece)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) LinesPastSlots().append(piece, static_cast<size_t>(n));
}

}  // namespace

int SlotFileSelect(const char* name) {
    if (name != nullptr && std::strcmp(name, slotFile.fileName) == 0) return 0;
    if (slotFile.fileName[0] != 0 && slotFile.dirty == 1) WriteBack();
    ClearRecord();
    if (name == nullptr) return 0;
    size_t length = strnlen(name, kSlotSize);
    if (length > static_cast<size_t>(kSlotTextLimit)) return FailSelection();
    std::memcpy(slotFile.fileName, name, length + 1);
    char path[kArchivePathSize] = {};
    if (ResolveMediaFile(engine.mediaArchive, slotFile.fileName, path) != 1) return FailSelection();
    int fd = OpenExistingForRead(path);
    if (fd < 0) return FailSelection();
    Load(fd);
    CloseFile(fd);
    return 0;
}

int SlotFileWrite(const char* file, double slot, const char* text) {
    int index = SlotIndex(slot);
    if (index < 0) {
        SetRuntimeError(kErrorArgument);
        return kErrorArgument;
    }
    // A file that does not exist yet is created by the write-back.
    SlotFileSelect(file);
    StoreSlot(index, text, strnlen(text, kSlotSize));
    if (index == kSlotCount - 1) LastLineRest().clear();
    if (slotFile.highest < index) slotFile.highest = index;
    slotFile.dirty = 1;
    return 0;
}

int SlotFileRead(const char* file, double slot, StrVal& out) {
    int index = SlotIndex(slot);
    if (index < 0) {
        out = "NO_DATA";
        SetRuntimeError(kErrorArgument);
        return kErrorArgument;
    }
    if (SlotFileSelect(file) == kErrorFile) {
        out = "NO_FILE";
        return kErrorFile;
    }
    // The program's text ends at the slot's first zero byte.
    const char* text = slotFile.lines[index];
    size_t length = std::strlen(text);
    while (length > 0 && static_cast<unsigned char>(text[length - 1]) < 32) --length;
    if (length == 0) {
        out = "NO_DATA";
        return 0;
    }
    char* buffer = StrValBuffer(out, static_cast<int>(length) + 1);
    std::memcpy(buffer, text, length);
    buffer[length] = 0;
    out.length = static_cast<int32_t>(length);
    return 0;
}

void ReadSlotText(const StrVal& file, double slot, StrVal& out) { SlotFileRead(StrValCStr(file), slot, out); }

void ReadSlotNumber(const StrVal& file, double slot, double& out) {
    StrVal text;
    SlotFileRead(StrValCStr(file), slot, text);
    out = ParseNumber(StrValCStr(text));
}

void WriteSlotText(const StrVal& file, double slot, const StrVal& text) {
    SlotFileWrite(StrValCStr(file), slot, StrValCStr(text));
}

void WriteSlotNumber(const StrVal& file, double slot, double value) {
    char text[32] = {};
    FormatNumber(value, text);
    SlotFileWrite(StrValCStr(file), slot, text);
}

void SlotFileReset() { ClearRecord(); }

const SlotFile& CurrentSlotFile() { return slotFile; }
