# GoogleTest from Debian's sources with the mingw-w64 win32 thread model: its Notification needs
# std::mutex, which that model lacks, so a Windows-event one is force-included in its place (into
# GoogleTest and into every test that links it).
set(MISTVALE_GTEST_NOTIFICATION_HEADER ${CMAKE_CURRENT_LIST_DIR}/mingw-gtest-notification.h)
target_sources(gtest PRIVATE ${CMAKE_CURRENT_LIST_DIR}/mingw-gtest-notification.cpp)
target_compile_options(gtest PUBLIC "SHELL:-include \"${MISTVALE_GTEST_NOTIFICATION_HEADER}\"")
