# The Windows build: the Win32 console backend and main() over the core
# library, one statically linked lorvan.exe, and GoogleTest built from the
# system's sources with the same cross compiler for the test suites.

add_library(lorvan_windows_console STATIC src/platform/windows/windows_console_backend.cpp)
target_link_libraries(lorvan_windows_console PUBLIC lorvan_core winmm)

add_executable(lorvan src/shell/windows_main.cpp)
target_link_libraries(lorvan PRIVATE lorvan_windows_console)
# libstdc++, libgcc and the thread library linked in: only the system's DLLs remain.
target_link_options(lorvan PRIVATE -static -Wl,--gc-sections)

if(LORVAN_TESTS AND NOT TARGET GTest::gtest)
  set(LORVAN_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to cross-build")
  if(EXISTS ${LORVAN_GTEST_SOURCE}/CMakeLists.txt)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    add_subdirectory(${LORVAN_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  endif()
endif()
