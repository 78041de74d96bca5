# The product's version, read into MISTVALE_VERSION from the one place that names it,
# product/identity.h: the plug-ins and the tool show it, the release names its files and its
# package and installer versions after it. Run as a script (cmake -P cmake/version.cmake) it
# prints it.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../product/identity.h mistvale_version_line
  REGEX "^constexpr const char\\* kProductVersionText = ")
if(NOT mistvale_version_line MATCHES "= \"([0-9]+\\.[0-9]+\\.[0-9]+)\"")
  message(FATAL_ERROR "product/identity.h names no version MAJOR.MINOR.PATCH in kProductVersionText")
endif()
set(MISTVALE_VERSION ${CMAKE_MATCH_1})
if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${MISTVALE_VERSION})
endif()
