// Shared libraries over dlopen/dlsym/dlclose. Each name is copied into a
// bounded buffer first, so an overlong name is refused, never cut short.
#include "platform/shared_library.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace host {
namespace {

// Copies name into buffer (kSharedLibraryNameLimit + 1 bytes); false when
// it is null or too long.
bool CopyName(const char* name, char* buffer) {
    if (name == nullptr) return false;
    size_t length = strnlen(name, kSharedLibraryNameLimit + 1);
    if (length > static_cast<size_t>(kSharedLibraryNameLimit)) return false;
    std::memcpy(buffer, name, length);
    buffer[length] = 0;
    return true;
}

}  // namespace

SharedLibrary OpenSharedLibrary(const char* name) {
    char buffer[kSharedLibraryNameLimit + 1] = {};
    if (!CopyName(name, buffer) || buffer[0] == 0) return nullptr;
    return dlopen(buffer, RTLD_NOW | RTLD_LOCAL);
}

SharedFunction FindSharedFunction(SharedLibrary library, const char* name) {
    char buffer[kSharedLibraryNameLimit + 1] = {};
    if (library == nullptr || !CopyName(name, buffer)) return nullptr;
    void* address = dlsym(library, buffer);
    // POSIX guarantees that a data pointer from dlsym converts to a function pointer.
    SharedFunction function = nullptr;
    static_assert(sizeof(function) == sizeof(address), "function and data pointers differ in size");
    std::memcpy(&function, &address, sizeof(function));
    return function;
}

SharedFunction FindOwnFunction(SharedLibrary library, const char* name) {
    SharedFunction function = FindSharedFunction(library, name);
    if (function == nullptr) return nullptr;
    // dlsym also searches the library's dependencies: the object that holds
    // the address must be the library itself.
    link_map* own = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &own) != 0 || own == nullptr) return nullptr;
    void* address = nullptr;
    std::memcpy(&address, &function, sizeof(address));
    Dl_info info{};
    link_map* holder = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) == 0) return nullptr;
    return holder == own ? function : nullptr;
}

void CloseSharedLibrary(SharedLibrary library) {
    if (library != nullptr) dlclose(library);
}

}  // namespace host
