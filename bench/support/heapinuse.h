#pragma once
// The bytes the program's heap holds in use: the memory figures of the
// benchmarks and of the import's memory test. Under AddressSanitizer (GCC's
// macro, or clang's feature test) the sanitizer's count, as it replaces the
// allocator.
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define KORVATH_BENCH_HEAP_FROM_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVATH_BENCH_HEAP_FROM_SANITIZER 1
#endif
#endif

#ifdef KORVATH_BENCH_HEAP_FROM_SANITIZER
#include <sanitizer/allocator_interface.h>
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
