# SPDX-License-Identifier: MIT
# Cross build for the device: 32-bit little-endian MIPS, MIPS32 release 2,
# o32, glibc. Defaults fit Debian's g++-mipsel-linux-gnu (hard float); an
# integrator's toolchain overrides them, for example a soft-float one:
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mipsel-linux-gnu.cmake \
#         -DBRELCONFIG_CROSS_PREFIX=/opt/vendor/bin/mipsel-vendor-linux-gnu- \
#         -DBRELCONFIG_CROSS_SYSROOT=/opt/vendor/sysroot \
#         -DBRELCONFIG_CROSS_FLAGS="-mips32r2 -mabi=32 -msoft-float" ...
#
# Tests run under qemu-mipsel, with the target's libraries from
# BRELCONFIG_TARGET_ROOT.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mips)

set(BRELCONFIG_CROSS_PREFIX "mipsel-linux-gnu-" CACHE STRING
    "Prefix of the cross compiler's programs (may include a directory)")
set(BRELCONFIG_CROSS_SYSROOT "" CACHE PATH
    "Sysroot passed to the compiler; empty for a toolchain that knows its own (Debian's)")
set(BRELCONFIG_CROSS_FLAGS "-mips32r2 -mabi=32" CACHE STRING
    "Target flags for every compile and link")
if(BRELCONFIG_CROSS_SYSROOT)
  set(default_target_root "${BRELCONFIG_CROSS_SYSROOT}")
else()
  set(default_target_root "/usr/mipsel-linux-gnu")
endif()
# ld aligns MIPS segments to 64 KiB by default, which pads every small
# shared object to over 64 KiB on disk. The device's kernel uses 4 KiB pages;
# set 16384 or 65536 for a kernel built with larger ones.
set(BRELCONFIG_TARGET_PAGE_SIZE "4096" CACHE STRING
    "Largest page size of the target's kernel, in bytes; empty for ld's default")
set(BRELCONFIG_TARGET_ROOT "${default_target_root}" CACHE PATH
    "Root of the target's shared libraries, for the emulator")
set(BRELCONFIG_EMULATOR "qemu-mipsel" CACHE STRING "User-mode emulator that runs the tests")
# A soft-float loader skips hard-float libraries and the other way round, so
# the built files and the target's libc must agree; the elf_interface test
# checks them.
if(BRELCONFIG_CROSS_FLAGS MATCHES "(^| )-msoft-float( |$)")
  set(default_float_abi soft)
else()
  set(default_float_abi hard)
endif()
set(BRELCONFIG_TARGET_FLOAT_ABI "${default_float_abi}" CACHE STRING
    "soft or hard: the floating-point ABI that every built file must have")
# try_compile projects read this file again and need the same values.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES
     BRELCONFIG_CROSS_PREFIX BRELCONFIG_CROSS_SYSROOT BRELCONFIG_CROSS_FLAGS
     BRELCONFIG_TARGET_PAGE_SIZE)

set(CMAKE_C_COMPILER "${BRELCONFIG_CROSS_PREFIX}gcc")
set(CMAKE_CXX_COMPILER "${BRELCONFIG_CROSS_PREFIX}g++")
# gas writes a .pdr section of procedure descriptors, 32 bytes a function,
# for IRIX's debuggers: nothing on Linux reads it (debuggers take DWARF), it
# is never loaded, and strip keeps it in the file a firmware image holds.
set(CMAKE_C_FLAGS_INIT "${BRELCONFIG_CROSS_FLAGS} -Wa,-mno-pdr")
set(CMAKE_CXX_FLAGS_INIT "${BRELCONFIG_CROSS_FLAGS} -Wa,-mno-pdr")
if(BRELCONFIG_TARGET_PAGE_SIZE)
  foreach(kind SHARED EXE MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-Wl,-z,max-page-size=${BRELCONFIG_TARGET_PAGE_SIZE}")
  endforeach()
endif()
if(BRELCONFIG_CROSS_SYSROOT)
  set(CMAKE_SYSROOT "${BRELCONFIG_CROSS_SYSROOT}")
endif()

set(CMAKE_FIND_ROOT_PATH "${BRELCONFIG_TARGET_ROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR "${BRELCONFIG_EMULATOR};-L;${BRELCONFIG_TARGET_ROOT}")
