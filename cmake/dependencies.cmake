# Every third-party dependency, found once, here, as an imported target (or a program path) that
# any folder links or runs. What is missing leaves out only what needs it, with a line saying so.
# Debian packages the libraries for the build machine only: a cross build has GoogleTest (built
# from its sources) and nothing else.

# GoogleTest, as GTest::gtest_main on every target.
set(MISTVALE_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources, built for cross targets")
if(CMAKE_CROSSCOMPILING)
  if(EXISTS ${MISTVALE_GTEST_SOURCE_DIR}/CMakeLists.txt)
    set(MISTVALE_HAVE_GTEST TRUE)
  else()
    set(MISTVALE_HAVE_GTEST FALSE)
  endif()
else()
  find_package(GTest QUIET)
  set(MISTVALE_HAVE_GTEST ${GTest_FOUND})
endif()

# Built here only when the tests are: the option that asks for them comes after this file.
macro(mistvale_build_gtest)
  if(CMAKE_CROSSCOMPILING AND NOT TARGET gtest_main)
    set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${MISTVALE_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    if(NOT TARGET GTest::gtest_main)  # recent GoogleTest declares it itself
      add_library(GTest::gtest_main ALIAS gtest_main)
    endif()
    if(MINGW)
      include(${PROJECT_SOURCE_DIR}/cmake/mingw-gtest.cmake)
    endif()
  elseif(NOT CMAKE_CROSSCOMPILING AND NOT GTest_FOUND)
    message(FATAL_ERROR "MISTVALE_TESTS needs GoogleTest (apt-get install libgtest-dev)")
  endif()
endmacro()

if(NOT CMAKE_CROSSCOMPILING)
  find_package(Threads)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(SNDFILE IMPORTED_TARGET sndfile)
    pkg_check_modules(FFTW IMPORTED_TARGET fftw3)
    pkg_check_modules(PNG IMPORTED_TARGET libpng)
    pkg_check_modules(LV2 IMPORTED_TARGET lv2)
    pkg_check_modules(LILV IMPORTED_TARGET lilv-0)
    pkg_check_modules(SOXR IMPORTED_TARGET soxr)
  endif()
  find_package(CLI11 CONFIG QUIET)
  find_package(nlohmann_json 3 CONFIG QUIET)
  # libcsv has no pkg-config file nor CMake package: its header and library, as an imported target.
  find_path(MISTVALE_CSV_INCLUDE_DIR csv.h)
  find_library(MISTVALE_CSV_LIBRARY csv)
  if(MISTVALE_CSV_INCLUDE_DIR AND MISTVALE_CSV_LIBRARY AND NOT TARGET Csv::Csv)
    add_library(Csv::Csv UNKNOWN IMPORTED)
    set_target_properties(Csv::Csv PROPERTIES IMPORTED_LOCATION "${MISTVALE_CSV_LIBRARY}"
      INTERFACE_INCLUDE_DIRECTORIES "${MISTVALE_CSV_INCLUDE_DIR}")
  endif()
  find_program(MISTVALE_VALGRIND valgrind)
endif()
