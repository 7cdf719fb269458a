# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (the POSIX thread
# model, which std::thread and the tests need). Everything is linked in
# statically: lorvan.exe needs nothing but the system's own DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LORVAN_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LORVAN_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LORVAN_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${LORVAN_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${LORVAN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests run under wine when it is there.
find_program(LORVAN_WINE NAMES wine64 wine)
if(LORVAN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LORVAN_WINE})
endif()
