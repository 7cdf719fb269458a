# End-to-end tests of the AArch64 build's lorvan under qemu-user, in a build
# for this machine (included from tests/CMakeLists.txt when LORVAN_ARM64_BUILD
# names an AArch64 build directory). The harness runs here; only the program
# is emulated.
find_program(LORVAN_QEMU_PROGRAM NAMES qemu-aarch64 qemu-aarch64-static)
if(TARGET vterm_harness AND LORVAN_QEMU_PROGRAM)
  add_executable(qemu_terminal_tests arm64/qemu_terminal_test.cpp)
  target_link_libraries(qemu_terminal_tests PRIVATE vterm_harness GTest::gtest_main)
  target_compile_definitions(qemu_terminal_tests PRIVATE
    LORVAN_QEMU="${LORVAN_QEMU_PROGRAM}"
    LORVAN_ARM64_BINARY="${LORVAN_ARM64_BUILD}/lorvan")
  gtest_discover_tests(qemu_terminal_tests DISCOVERY_TIMEOUT 30 PROPERTIES LABELS qemu)
else()
  message(WARNING "qemu-aarch64 or libvterm not found: the tests of the AArch64 lorvan are not built")
endif()
