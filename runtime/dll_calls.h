// Binding functions of shared libraries by library and function name. Every
// library loaded stays loaded, listed under its lower-cased name, until the
// runtime unit's teardown releases them all in load order.
#pragma once

#include <cstdint>

#include "platform/shared_library.h"
#include "runtime/strval.h"

using DllFunction = host::SharedFunction;

// Sets function to the named function of the named library, or to null.
// dllName is lower-cased in place (A-Z only); a name already loaded is not
// loaded again; a failed load is tried again on the next call and, in debug
// mode, reported as "Failed to load: " and the name. The function name keeps
// its case.
void BindDllFunction(StrVal& dllName, const StrVal& functionName, DllFunction* function);

// Releases every loaded library in load order and empties both lists (grow
// step 128, minimum 512). Set-up and teardown of the runtime unit call it.
void ReleaseLoadedDlls();

// The lists, for inspection.
int32_t LoadedDllCount();
const StrVal& LoadedDllName(int32_t index);
