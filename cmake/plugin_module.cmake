# A plug-in binary of any format: its own code hidden. On Linux it exports only what its version
# script names, relinks when the script changes, and resolves every symbol at link time; a
# sanitized one takes the sanitizer's runtime from the process that loads it. Every such file is
# listed in the global property MISTVALE_PLUGIN_TARGETS (the test of their instructions reads it).
# Linux plug-in files load on every distribution since 2016: they need libc, libm, libstdc++ and
# libgcc_s only, with no symbol version past GLIBC_2.17, GLIBCXX_3.4.21 and CXXABI_1.3.9 (the
# release's tests read each file's tables). memcpy is the one call that glibc versions past that
# on x86-64: it goes to a memmove of the oldest version instead.
function(mistvale_plugin_module target exports)
  set_property(GLOBAL APPEND PROPERTY MISTVALE_PLUGIN_TARGETS ${target})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME mistvale
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(NOT WIN32)
    set_target_properties(${target} PROPERTIES LINK_DEPENDS ${exports})
    target_link_options(${target} PRIVATE -Wl,--version-script=${exports} -Wl,--wrap=memcpy)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/old_glibc_memcpy.cpp)
    if(NOT MISTVALE_SANITIZE)
      target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
  endif()
endfunction()

# install-user-NAME: copies FILES into FOLDER below the user's home folder, after building what
# DEPENDS names; install-user runs every one of them. Linux only: Windows users copy the files.
if(NOT WIN32)
  add_custom_target(install-user)
endif()
function(mistvale_user_install name folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "FILES;DEPENDS")
  if(WIN32)
    return()
  endif()
  add_custom_target(install-user-${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory "$ENV{HOME}/${folder}"
    COMMAND ${CMAKE_COMMAND} -E copy ${arg_FILES} "$ENV{HOME}/${folder}/"
    DEPENDS ${arg_DEPENDS}
    COMMENT "Installing into ~/${folder}")
  add_dependencies(install-user install-user-${name})
endfunction()
