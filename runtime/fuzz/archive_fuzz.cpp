// Fuzz target for the archive container lookup and the entry unpacker. The
// first byte picks the path: a container file searched for a few names, or
// a packed stream in mode 1 or the own coder. Extractions must stay in the
// temporary folder, and a failed unpack must leave no output.
// Build: cmake -DCMAKE_CXX_COMPILER=clang++ -DSPOTWEN_FUZZ=ON, target archive_fuzz.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host.h"
#include "runtime/archive.h"
#include "runtime/archive_pack.h"
#include "runtime/engine_state.h"
#include "runtime/strval.h"

namespace {

const std::string& ContainerFile() {
    static std::string path = [] {
        std::string pattern = host::TempFolder() + "archive-fuzz-XXXXXX";
        int fd = mkstemp(&pattern[0]);
        if (fd >= 0) close(fd);
        return pattern;
    }();
    return path;
}

void SearchContainer(const uint8_t* data, size_t size) {
    const std::string& path = ContainerFile();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    if (!engine.mediaArchive) engine.mediaArchive = CreateArchiveReader();
    SetArchiveNames(StrVal(path.c_str()), StrVal());
    const std::string temp = host::TempFolder() + "sbx";
    for (const char* name : {"a", "A.PNG", "data/title.png", ".."}) {
        char out[kArchivePathSize] = {};
        if (ResolveMediaFile(engine.mediaArchive, name, out) == 1 && std::strncmp(out, temp.c_str(), temp.size()) != 0)
            std::abort();
    }
}

void Unpack(int32_t mode, const uint8_t* data, size_t size) {
    static UnpackState* state = CreateUnpackState(1);
    // An exact copy, so reads past the packed bytes are caught.
    uint8_t* packed = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(packed, data, size);
    state->mode = mode;
    bool complete = false;
    const int32_t n = UnpackData(state, packed, static_cast<int32_t>(size), &complete);
    std::free(packed);
    if (n != state->outputLength || (n > 0 && !state->output)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    switch (data[0] % 3) {
    case 0:
        SearchContainer(data + 1, size - 1);
        break;
    case 1:
        Unpack(1, data + 1, size - 1);
        break;
    default:
        Unpack(0, data + 1, size - 1);
        break;
    }
    return 0;
}
