// What the processor this code runs on offers beyond the SSE2 every target assumes. Compiled for
// that baseline, so it runs anywhere and can tell whether a wider path may run.
#pragma once

namespace mistvale::dsp {

namespace simd {

// True when the processor has AVX and the operating system saves its 256-bit registers on a
// context switch (CPUID says both, and XGETBV confirms the YMM state is enabled): only then may
// AVX code run.
bool processorRunsAvx();

// True when, beyond that, the processor has AVX-512 (its foundation, the 128- and 256-bit forms
// of VL, and DQ and BW) and the system saves the opmask and all 32 of the 512-bit registers
// (XGETBV again).
bool processorRunsAvx512();

}  // namespace simd

}  // namespace mistvale::dsp
