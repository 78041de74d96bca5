# A plug-in binary of any format: its own code hidden. On Linux it exports only what its version
# script names, relinks when the script changes, and resolves every symbol at link time; a
# sanitized one takes the sanitizer's runtime from the process that loads it. Every such file is
# listed in the global property MISTVALE_PLUGIN_TARGETS (the test of their instructions reads it).
function(mistvale_plugin_module target exports)
  set_property(GLOBAL APPEND PROPERTY MISTVALE_PLUGIN_TARGETS ${target})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME mistvale
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(NOT WIN32)
    set_target_properties(${target} PROPERTIES LINK_DEPENDS ${exports})
    target_link_options(${target} PRIVATE -Wl,--version-script=${exports})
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
