// Upper-memory blocks of software pictures: allocating the pixel and row-flag
// blocks together and releasing them. Shared by the surface builders only.
#pragma once

#include <cstdint>

#include "handheld/renderer/soft_surface.h"

// Gives an empty surface width x height pixels and height row flags in upper
// memory, both or neither; sizes are reckoned in 64 bits so that a huge
// picture is refused rather than wrapped. With reportFailure, a failure
// prints "Out of memory". The surface's size is set only on success.
bool AllocateSurfaceBlocks(SoftSurface& surface, int64_t width, int64_t height, bool reportFailure);
