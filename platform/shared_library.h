// Shared libraries by name: open, look a function up, release. The names are
// used exactly as the caller gives them; the loader's own search rules apply
// (a bare name searches the system's library paths, a name with a '/' is a path).
#pragma once

namespace host {

// Names longer than this are refused (the load or lookup fails).
constexpr int kSharedLibraryNameLimit = 1023;

using SharedLibrary = void*;
using SharedFunction = void (*)();

// Null when the library does not load.
SharedLibrary OpenSharedLibrary(const char* name);
// Null when the library has no function of that name (case kept).
SharedFunction FindSharedFunction(SharedLibrary library, const char* name);
// As FindSharedFunction, but null unless the library itself defines the
// function: a name that only the libraries it depends on define (the C
// library's malloc, say) is not its own.
SharedFunction FindOwnFunction(SharedLibrary library, const char* name);
// Null does nothing.
void CloseSharedLibrary(SharedLibrary library);

}  // namespace host
