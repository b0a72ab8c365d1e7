# Cross build for the console's CPU: Debian's armel compiler, ARMv5TE without
# an FPU (Debian's armel libraries need ARMv5TE), against the sysroot that
# scripts/arm-sysroot.sh unpacks. Programs run under qemu's user-mode ARM926.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/armel.cmake -DKESTRIN_ARM_SYSROOT=<dir>

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
# Another toolchain (one matching a console's older C library) by its prefix:
#   -DKESTRIN_CROSS_PREFIX=<dir>/arm-linux-
if(NOT KESTRIN_CROSS_PREFIX)
  set(KESTRIN_CROSS_PREFIX arm-linux-gnueabi-)
endif()
set(CMAKE_C_COMPILER ${KESTRIN_CROSS_PREFIX}gcc)
set(CMAKE_CXX_COMPILER ${KESTRIN_CROSS_PREFIX}g++)

if(NOT KESTRIN_ARM_SYSROOT)
  message(FATAL_ERROR "set KESTRIN_ARM_SYSROOT to the armel sysroot (scripts/arm-sysroot.sh)")
endif()
# try_compile projects read this file again and need the sysroot too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KESTRIN_ARM_SYSROOT KESTRIN_CROSS_PREFIX)

# 64-bit file offsets: a 32-bit program under qemu on a 64-bit host sees the
# host's 64-bit directory offsets, which the 32-bit readdir rejects with
# EOVERFLOW; the console's own kernel does not care either way.
set(CMAKE_C_FLAGS_INIT "-march=armv5te -mfloat-abi=soft -D_FILE_OFFSET_BITS=64 -Wno-psabi")
set(CMAKE_CXX_FLAGS_INIT "-march=armv5te -mfloat-abi=soft -D_FILE_OFFSET_BITS=64 -Wno-psabi")

# The compiler keeps its own libc (/usr/arm-linux-gnueabi); the sysroot adds
# the libraries above it. Their dependencies are resolved from the sysroot.
set(_armlib ${KESTRIN_ARM_SYSROOT}/usr/lib/arm-linux-gnueabi)
set(_armlinks "-Wl,-rpath-link,${_armlib} -Wl,-rpath-link,${KESTRIN_ARM_SYSROOT}/lib/arm-linux-gnueabi -Wl,-rpath-link,${_armlib}/pulseaudio")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_armlinks}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_armlinks}")

# ARMv5TE has no 64-bit atomic instructions: std::atomic<long long> and the
# like go through libatomic, which g++ does not link by itself.
set(CMAKE_C_STANDARD_LIBRARIES "-latomic")
set(CMAKE_CXX_STANDARD_LIBRARIES "-latomic")

set(CMAKE_FIND_ROOT_PATH ${KESTRIN_ARM_SYSROOT} /usr/arm-linux-gnueabi)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The host's pkg-config, reading the sysroot's .pc files only.
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${KESTRIN_ARM_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR} "${_armlib}/pkgconfig:${KESTRIN_ARM_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# binfmt_misc may not be mounted: every ARM program runs through qemu.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -cpu arm926 -L ${KESTRIN_ARM_SYSROOT})
