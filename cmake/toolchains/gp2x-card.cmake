# The card build: the toolchain scripts/gp2x-toolchain.sh makes (ARMv4T,
# soft float, uClibc with Linux 2.4's calls, SDL and SDL_mixer static).
# Programs come out static and run under qemu's ARMv4T core, the ti925t.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/gp2x-card.cmake \
#         -DKESTRIN_GP2X_TOOLCHAIN=<the folder the script printed>
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

if(NOT KESTRIN_GP2X_TOOLCHAIN OR NOT EXISTS "${KESTRIN_GP2X_TOOLCHAIN}/.complete")
  message(FATAL_ERROR "set KESTRIN_GP2X_TOOLCHAIN to a finished card toolchain (scripts/gp2x-toolchain.sh)")
endif()
# try_compile projects read this file again and need the folder too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KESTRIN_GP2X_TOOLCHAIN)

set(_card ${KESTRIN_GP2X_TOOLCHAIN})
set(CMAKE_C_COMPILER ${_card}/bin/gp2x-card-gcc)
set(CMAKE_CXX_COMPILER ${_card}/bin/gp2x-card-g++)
set(CMAKE_AR ${_card}/bin/gp2x-card-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_card}/bin/gp2x-card-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP ${_card}/bin/gp2x-card-strip CACHE FILEPATH "")

# 64-bit file offsets: under qemu on a 64-bit host the directory offsets are
# the host's; the console's kernel takes the 64-bit calls as well.
set(CMAKE_C_FLAGS_INIT "-D_FILE_OFFSET_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-D_FILE_OFFSET_BITS=64")

set(CMAKE_FIND_ROOT_PATH ${_card}/sysroot)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${_card}/sysroot)
set(ENV{PKG_CONFIG_LIBDIR} ${_card}/sysroot/usr/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# The C++ library is not built for the card; the build adds the little of
# it the game needs (packaging/gp2x/runtime, cmake/card.cmake).
set(KESTRIN_CARD ON)

# The console's core is an ARM920T; qemu's ARMv4T core is the ti925t. Its
# ARM926 would run ARMv5TE code that the console traps on.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -cpu ti925t)
