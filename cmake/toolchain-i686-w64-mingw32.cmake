# Cross build for 32-bit Windows with Debian's mingw-w64 (win32 thread model); tests run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR X86)

set(MISTVALE_MINGW_TRIPLE i686-w64-mingw32)
# All floating point in SSE2 registers at double/float width: x87's extended precision would
# round differently from the other targets and break bit-exact output.
set(MISTVALE_MINGW_ARCH_FLAGS "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
