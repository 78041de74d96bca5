# Shared by the mingw-w64 toolchain files; they set MISTVALE_MINGW_TRIPLE before including this.
set(CMAKE_C_COMPILER ${MISTVALE_MINGW_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${MISTVALE_MINGW_TRIPLE}-g++)
set(CMAKE_RC_COMPILER ${MISTVALE_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${MISTVALE_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${MISTVALE_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")
set(CMAKE_OBJDUMP ${MISTVALE_MINGW_TRIPLE}-objdump CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${MISTVALE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The arithmetic flags (no contraction, SSE2 on 32-bit x86) come from the project's own
# mistvale_options, for our targets only.
# Every executable self-contained (no libstdc++/libgcc/winpthread DLLs beside it), so wine runs
# the tests straight from the build tree.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# CTest (and gtest_discover_tests) start the .exe files under wine, through a wrapper that turns
# wine's CRLF output into plain lines. scripts/windows.sh starts the wineserver and boots a fresh
# prefix before CTest runs; a test that had to start them would wait on wine's helpers.
set(CMAKE_CROSSCOMPILING_EMULATOR bash ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
