// Fuzz target for the settings loader: any bytes load without a fault, and a
// loaded table saved and loaded again gives the same table (carriage returns
// inside values come back as the blanks they are saved as).
// Build: cmake -DCMAKE_CXX_COMPILER=clang++ -DSPOTWEN_FUZZ=ON, target ini_load_fuzz.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/ini_file.h"

namespace {

std::string Dump(const IniFile& table) {
    std::string out;
    for (int32_t s = 0; s < table.sections.Count(); ++s) {
        out += std::string("[") + StrValCStr(table.sections[s].name) + "]\n";
        for (int32_t k = 0; k < table.sections[s].keys.Count(); ++k)
            out += std::string(StrValCStr(table.sections[s].keys[k].key)) + "=" +
                   StrValCStr(table.sections[s].keys[k].value) + "\n";
    }
    return out;
}

const std::string& ScratchFile() {
    static std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/ini-fuzz-XXXXXX";
        int fd = mkstemp(&pattern[0]);
        if (fd >= 0) close(fd);
        return pattern;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = ScratchFile();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    IniFile table;
    StrVal name(path.c_str());
    IniFileLoad(table, name);
    std::string first = Dump(table);
    for (char& c : first)
        if (c == '\r') c = ' ';
    table.dirty = 1;
    if (!IniFileSave(table)) return 0;
    StrVal again(path.c_str());
    IniFileLoad(table, again);
    if (Dump(table) != first) std::abort();
    return 0;
}
