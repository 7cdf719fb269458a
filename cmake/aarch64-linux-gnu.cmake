# Cross-compiles for 64-bit ARM Linux with Debian's cross compiler and the
# arm64 libraries of its multiarch folders (libncurses-dev:arm64). Programs
# and tests run under qemu-user with the system's arm64 loader and C library
# (libc6:arm64): with the cross compiler's own copy under
# /usr/aarch64-linux-gnu (qemu's -L) the first thread a program makes never
# starts. The C++ runtime is linked in, as the program's is, so that nothing
# of the cross compiler's folder is needed at run time.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(LORVAN_CROSS_PREFIX aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${LORVAN_CROSS_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${LORVAN_CROSS_PREFIX}-g++)
# Libraries from /usr/lib/aarch64-linux-gnu, never the build machine's own.
set(CMAKE_LIBRARY_ARCHITECTURE ${LORVAN_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH /usr/${LORVAN_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# pkg-config reads the arm64 descriptions only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${LORVAN_CROSS_PREFIX}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libstdc++ -static-libgcc")

find_program(LORVAN_QEMU NAMES qemu-aarch64 qemu-aarch64-static)
if(LORVAN_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LORVAN_QEMU})
endif()
