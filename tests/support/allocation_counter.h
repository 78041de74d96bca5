// Counts every heap allocation of the process, a loaded plug-in's included: allocation_counter.cpp
// interposes the C library's malloc, calloc, realloc and free (the library's own allocator does
// the work). Link that file into a test program of its own, with ENABLE_EXPORTS, so that the
// plug-in's calls resolve to it. Only with the GNU C library; elsewhere nothing is counted.
#pragma once

#include <cstddef>

namespace mistvale::tests {

#if defined(__GLIBC__)
constexpr bool kCountsAllocations = true;
#else
constexpr bool kCountsAllocations = false;
#endif

struct AllocationCount {
    long allocations;  // blocks handed out so far
    long live;         // blocks handed out and not yet freed

    static AllocationCount now();
};

// The largest single block handed out since the last reset.
std::size_t largestAllocation();
void resetLargestAllocation();

// While refused, malloc, calloc and realloc hand out nothing, as an exhausted heap would.
void refuseAllocations(bool refuse);

}  // namespace mistvale::tests
