# The suites in the Windows build (included from tests/CMakeLists.txt when
# WIN32): the test files that need POSIX files, processes or memory mapping
# are taken out, the tests of the Windows services put in, and each suite runs
# as one test through the cross-compiling emulator (wine).
set(LORVAN_POSIX_ONLY_TESTS
  "/(catalog_location_test|dos_directory_test|dos_files_test|processors_test|blocked_signals_test|key_decoder_test|changing_catalog_test|match_scan_test|cp437_test|startup_failures_test|directories_test|hostile_[a-z_]*_test)\\.cpp$")
foreach(suite unit_tests scenario_tests)
  get_target_property(sources ${suite} SOURCES)
  list(FILTER sources EXCLUDE REGEX "${LORVAN_POSIX_ONLY_TESTS}")
  set_property(TARGET ${suite} PROPERTY SOURCES ${sources})
endforeach()

# The Windows file services and console, on the system itself (wine here).
file(GLOB WINDOWS_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/windows/*_test.cpp)
list(FILTER WINDOWS_TEST_SOURCES EXCLUDE REGEX "/wine_terminal_test\\.cpp$")  # runs on Linux, see wine_tests.cmake
add_executable(windows_tests ${WINDOWS_TEST_SOURCES})
target_link_libraries(windows_tests PRIVATE test_support lorvan_windows_console GTest::gtest_main)

add_test(NAME unit_tests COMMAND unit_tests)
add_test(NAME scenario_tests COMMAND scenario_tests)
add_test(NAME windows_tests COMMAND windows_tests)
set_tests_properties(unit_tests PROPERTIES LABELS unit)
set_tests_properties(scenario_tests PROPERTIES LABELS scenario)
set_tests_properties(windows_tests PROPERTIES LABELS windows)

# The end-to-end tests' reader of the console buffer (run by the Linux build's
# wine tests, see wine_tests.cmake).
add_executable(console_probe windows/console_probe.cpp)
target_link_options(console_probe PRIVATE -municode)
