// Compile-time loop over 0 .. N-1: the variant code steps its few varyings
// with constant indices, so they stay in registers instead of in memory.
#pragma once

#include <utility>

// Marks a lambda handed to StaticFor or a slot loop for expansion in place:
// left to itself, GCC keeps some out of line and calls them once per slot.
#define SWR_INLINE __attribute__((always_inline))

namespace swr {

template <class Fn, int... I>
inline void StaticForImpl(Fn&& fn, std::integer_sequence<int, I...>) {
  (fn(I), ...);
}

template <int N, class Fn>
inline void StaticFor(Fn&& fn) {
  StaticForImpl(fn, std::make_integer_sequence<int, N>{});
}

}  // namespace swr
