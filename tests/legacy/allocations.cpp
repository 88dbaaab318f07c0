// The count of allocationsSoFar: the C library's malloc, passed through a
// counter that this program puts in its place; under AddressSanitizer,
// whose allocator stands in for malloc, the sanitizer's hook for each
// allocation.
#include "allocations.h"

#include "heapinuse.h" // KORVATH_BENCH_HEAP_FROM_SANITIZER

#include <atomic>
#include <cstddef>
#include <cstdlib>

namespace {

std::atomic<uint64_t> gAllocations{0};

} // namespace

#ifdef KORVATH_BENCH_HEAP_FROM_SANITIZER
namespace {

void countAllocation(const volatile void*, size_t) { gAllocations.fetch_add(1, std::memory_order_relaxed); }
void passFree(const volatile void*) {}
[[maybe_unused]] const int gHooked = __sanitizer_install_malloc_and_free_hooks(countAllocation, passFree);

} // namespace
#else
extern "C" void* __libc_malloc(size_t size);

// Every malloc of the program and of the libraries it uses (Qt's strings
// and containers among them) comes here.
extern "C" void* malloc(size_t size) noexcept
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
#endif

namespace korvath::test {

uint64_t allocationsSoFar() { return gAllocations.load(std::memory_order_relaxed); }

} // namespace korvath::test
