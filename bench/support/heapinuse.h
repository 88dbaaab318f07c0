#pragma once
// The bytes the program's heap holds in use: the memory figures of the
// list benchmarks.
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/allocator_interface.h>
#define KORVATH_BENCH_HEAP_FROM_SANITIZER 1
#else
#include <malloc.h>
#endif

namespace korvath::bench {

inline size_t heapInUse()
{
#ifdef KORVATH_BENCH_HEAP_FROM_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

inline double megabytes(size_t bytes) { return double(bytes) / (1024.0 * 1024.0); }

} // namespace korvath::bench
