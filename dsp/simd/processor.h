// What the processor this code runs on offers beyond the SSE2 every target assumes. Compiled for
// that baseline, so it runs anywhere and can tell whether a wider path may run.
#pragma once

namespace simd {

// True when the processor has AVX and the operating system saves its 256-bit registers on a
// context switch (CPUID says both, and XGETBV confirms the YMM state is enabled): only then may
// AVX code run.
bool processorRunsAvx();

}  // namespace simd
