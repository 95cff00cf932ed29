// A program's own allocation figures: replaces the global operator new and
// delete with ones that count the bytes live and their peak, so a test or a
// benchmark reads what it allocated itself, whatever runs beside it and
// under the sanitizers too. Include it in exactly one source file of a
// program.
#pragma once

#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace allocation_count {

inline std::atomic<int64_t> liveBytes{0};
inline std::atomic<int64_t> peakBytes{0};

// Starts a peak measurement; returns the bytes live now.
inline int64_t StartPeak() {
    const int64_t live = liveBytes.load();
    peakBytes = live;
    return live;
}

// The highest growth over `since` (StartPeak's answer) so far.
inline int64_t PeakGrowth(int64_t since) { return peakBytes.load() - since; }

inline void* Take(size_t size) {
    void* p = std::malloc(size > 0 ? size : 1);
    if (!p) return nullptr;
    const int64_t live = liveBytes += static_cast<int64_t>(malloc_usable_size(p));
    int64_t peak = peakBytes.load();
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
    }
    return p;
}

inline void* TakeOrThrow(size_t size) {
    void* p = Take(size);
    if (!p) throw std::bad_alloc();
    return p;
}

inline void Give(void* p) {
    if (!p) return;
    liveBytes -= static_cast<int64_t>(malloc_usable_size(p));
    std::free(p);
}

}  // namespace allocation_count

void* operator new(size_t size) { return allocation_count::TakeOrThrow(size); }
void* operator new[](size_t size) { return allocation_count::TakeOrThrow(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return allocation_count::Take(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return allocation_count::Take(size); }
void operator delete(void* p) noexcept { allocation_count::Give(p); }
void operator delete[](void* p) noexcept { allocation_count::Give(p); }
void operator delete(void* p, size_t) noexcept { allocation_count::Give(p); }
void operator delete[](void* p, size_t) noexcept { allocation_count::Give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { allocation_count::Give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { allocation_count::Give(p); }
