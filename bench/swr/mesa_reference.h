// The Mesa reference of the rasterizer benchmark: the same cases drawn
// through OSMesa into a 320x240 RGB565 buffer with a 16-bit depth buffer.
#pragma once

#include "bench/swr/scene.h"

namespace swrbench {

// One timed round of the case: a warm-up pass, then c.repeats passes timed
// together; returns seconds per pass, or a negative value when no OSMesa
// context could be made. The driver is picked by the environment
// (GALLIUM_DRIVER, LP_NUM_THREADS) before the first call.
double MesaRoundSecondsPerPass(const BenchCase& c, const std::vector<uint16_t>& texture);

}  // namespace swrbench
