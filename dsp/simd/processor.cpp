#include "dsp/simd/processor.h"

#include <cpuid.h>
#include <cstdint>

namespace mistvale::dsp {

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

// The SSE and AVX state, saved by the system.
constexpr std::uint64_t kXmmAndYmm = 0x6;

}  // namespace

bool processorRunsAvx()
{
    unsigned eax, ebx, ecx, edx;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    constexpr unsigned kOsXsave = 1u << 27, kAvx = 1u << 28;
    if ((ecx & (kOsXsave | kAvx)) != (kOsXsave | kAvx)) return false;
    return (enabledRegisterState() & kXmmAndYmm) == kXmmAndYmm;
}

bool processorRunsAvx512()
{
    if (!processorRunsAvx()) return false;
    unsigned eax, ebx, ecx, edx;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    constexpr unsigned kAvx2 = 1u << 5, kAvx512F = 1u << 16, kAvx512Dq = 1u << 17, kAvx512Bw = 1u << 30,
                       kAvx512Vl = 1u << 31;
    constexpr unsigned kWanted = kAvx2 | kAvx512F | kAvx512Dq | kAvx512Bw | kAvx512Vl;
    if ((ebx & kWanted) != kWanted) return false;
    constexpr std::uint64_t kOpmaskAndZmm = 0xE0;  // the opmasks, the upper halves of ZMM0-15, ZMM16-31
    return (enabledRegisterState() & (kXmmAndYmm | kOpmaskAndZmm)) == (kXmmAndYmm | kOpmaskAndZmm);
}

}  // namespace simd

}  // namespace mistvale::dsp
