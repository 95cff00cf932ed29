// The loaded-library lists and the binding over them.
#include "runtime/dll_calls.h"

#include <cstring>
#include <string>

#include "runtime/engine_state.h"
#include "runtime/error_log.h"
#include "runtime/grow_array.h"

namespace {

// Two parallel lists: the handle at index i was loaded under the name at i.
GrowArray<host::SharedLibrary> loadedHandles{128, 512};
// Kept parallel: every load appends to both lists together.
GrowArray<StrVal> loadedNames{128, 512};

// Changes only ASCII A-Z, in the caller's own buffer, so the caller's text changes too.
void LowerCaseInPlace(StrVal& text) {
    int length = StrValLength(text);
    for (int i = 0; i < length; ++i) {
        char& c = text.buffer[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    }
}

// Compares length and bytes exactly; since names are lower-cased first, different cases of one
// name find the same entry.
int32_t FindLoaded(const StrVal& name) {
    int length = StrValLength(name);
    for (int32_t i = 0; i < loadedNames.Count(); ++i) {
        const StrVal& listed = loadedNames[i];
        if (StrValLength(listed) == length &&
            std::memcmp(StrValCStr(listed), StrValCStr(name), static_cast<size_t>(length)) == 0)
            return i;
    }
    return -1;
}

}  // namespace

// A library whose load failed is not listed, so the next call tries it again.
void BindDllFunction(StrVal& dllName, const StrVal& functionName, DllFunction* function) {
    *function = nullptr;
    LowerCaseInPlace(dllName);
    int32_t index = FindLoaded(dllName);
    if (index < 0) {
        host::SharedLibrary library = host::OpenSharedLibrary(StrValCStr(dllName));
        if (library == nullptr) {
            if (engine.debug != 0) {
                std::string text = std::string("Failed to load: ") + StrValCStr(dllName);
                DebugPrint(StrVal(text.c_str()));
            }
            return;
        }
        loadedHandles.Append(library);
        loadedNames.Append(dllName);
        // The new library is the last entry of both lists.
        index = loadedHandles.Count() - 1;
    }
    *function = host::FindSharedFunction(loadedHandles[index], StrValCStr(functionName));
}

// Closes every handle in load order before clearing, then restores the growth settings of 128 and
// 512 for the next run.
void ReleaseLoadedDlls() {
    for (int32_t i = 0; i < loadedHandles.Count(); ++i) host::CloseSharedLibrary(loadedHandles[i]);
    loadedHandles.Clear();
    loadedNames.Clear();
    loadedHandles.SetGrowth(128, 512);
    loadedNames.SetGrowth(128, 512);
}

int32_t LoadedDllCount() { return loadedHandles.Count(); }
const StrVal& LoadedDllName(int32_t index) { return loadedNames[index]; }
