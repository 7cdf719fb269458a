# End-to-end tests of the Windows build's lorvan.exe under wine, in the Linux
# build (included from tests/CMakeLists.txt when LORVAN_WINDOWS_BUILD names a
# Windows build directory with the program and tests/console_probe.exe).
find_program(LORVAN_WINE_PROGRAM NAMES wine)
if(TARGET vterm_harness AND LORVAN_WINE_PROGRAM)
  add_executable(wine_terminal_tests windows/wine_terminal_test.cpp)
  target_link_libraries(wine_terminal_tests PRIVATE vterm_harness GTest::gtest_main)
  target_compile_definitions(wine_terminal_tests PRIVATE
    LORVAN_WINE="${LORVAN_WINE_PROGRAM}"
    LORVAN_EXE="${LORVAN_WINDOWS_BUILD}/lorvan.exe"
    LORVAN_PROBE="${LORVAN_WINDOWS_BUILD}/tests/console_probe.exe")
  gtest_discover_tests(wine_terminal_tests DISCOVERY_TIMEOUT 30 PROPERTIES LABELS wine)
else()
  message(WARNING "wine or libvterm not found: the tests of lorvan.exe under wine are not built")
endif()
