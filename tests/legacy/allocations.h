#pragma once
// The heap allocations the test program has made so far (calls of malloc,
// or under AddressSanitizer every allocation its allocator made): a count
// for tests of what a piece of work allocates, which its time cannot show
// reliably. Counted in allocations.cpp, part of the program.
#include <cstdint>

namespace korvath::test {

uint64_t allocationsSoFar();

} // namespace korvath::test
