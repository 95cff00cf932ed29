// The opaque handle of a platform window; 0 means none.
#pragma once
#include <cstdint>
using WindowHandle = uintptr_t;
