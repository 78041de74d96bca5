#include "dsp/simd/processor.h"

#include <cpuid.h>
#include <cstdint>

namespace simd {

namespace {

// The register state the operating system enables (XCR0). XGETBV exists only where CPUID says
// OSXSAVE, so it is read after that test; written as an instruction, since its intrinsic would
// need the whole unit compiled with XSAVE.
std::uint64_t enabledRegisterState()
{
    std::uint32_t low, high;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

}  // namespace

bool processorRunsAvx()
{
    unsigned eax, ebx, ecx, edx;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    constexpr unsigned kOsXsave = 1u << 27, kAvx = 1u << 28;
    if ((ecx & (kOsXsave | kAvx)) != (kOsXsave | kAvx)) return false;
    constexpr std::uint64_t kXmmAndYmm = 0x6;  // SSE and AVX state saved by the system
    return (enabledRegisterState() & kXmmAndYmm) == kXmmAndYmm;
}

}  // namespace simd
