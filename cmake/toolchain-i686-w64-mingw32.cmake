# Cross build for 32-bit Windows with Debian's mingw-w64 (win32 thread model); tests run under wine.
# The project's own CMake gives every target of ours SSE2 arithmetic on 32-bit x86.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR X86)

set(MISTVALE_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
