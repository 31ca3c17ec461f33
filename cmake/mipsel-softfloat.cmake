# SPDX-License-Identifier: MIT
# Cross build for the soft-float device: mipsel-linux-gnu.cmake with the
# toolchain that scripts/mipsel-softfloat-toolchain builds from Debian's
# gcc-12-source and glibc-source (GCC, libgcc, libstdc++ and glibc, all
# soft-float). Debian's own mipsel compiler and libraries are hard-float,
# which a soft-float program cannot load.
#
# The first configure runs the script, which builds the toolchain when its
# cache lacks it (six to eight minutes on 15 processors, 17 on two)
# and prints its prefix; later configures, and try_compile's projects, take
# BRELCONFIG_SOFTFLOAT_ROOT as found. Set that to use a toolchain built
# elsewhere by the same script.
set(BRELCONFIG_SOFTFLOAT_ROOT "" CACHE PATH
    "Prefix of the soft-float toolchain; empty: scripts/mipsel-softfloat-toolchain's")
# The sysroot's libc tells this toolchain from Debian's, whose compiler an
# empty prefix would find in /bin.
if(NOT BRELCONFIG_SOFTFLOAT_ROOT OR NOT EXISTS "${BRELCONFIG_SOFTFLOAT_ROOT}/sysroot/lib/libc.so.6")
  execute_process(
    COMMAND "${CMAKE_CURRENT_LIST_DIR}/../scripts/mipsel-softfloat-toolchain"
    OUTPUT_VARIABLE root OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed OR NOT root OR NOT EXISTS "${root}/sysroot/lib/libc.so.6")
    message(FATAL_ERROR "scripts/mipsel-softfloat-toolchain failed (above); its log says why")
  endif()
  set(BRELCONFIG_SOFTFLOAT_ROOT "${root}" CACHE PATH
      "Prefix of the soft-float toolchain; empty: scripts/mipsel-softfloat-toolchain's" FORCE)
endif()

# This toolchain's own compiler, never Debian's: Debian's driver given
# -msoft-float and a sysroot still reads /usr/mipsel-linux-gnu first and
# links hard-float objects without a word.
set(BRELCONFIG_CROSS_PREFIX "${BRELCONFIG_SOFTFLOAT_ROOT}/bin/mipsel-linux-gnu-" CACHE STRING
    "Prefix of the cross compiler's programs (may include a directory)" FORCE)
set(BRELCONFIG_CROSS_SYSROOT "${BRELCONFIG_SOFTFLOAT_ROOT}/sysroot" CACHE PATH
    "Sysroot passed to the compiler" FORCE)
set(BRELCONFIG_CROSS_FLAGS "-mips32r2 -mabi=32 -msoft-float" CACHE STRING
    "Target flags for every compile and link")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BRELCONFIG_SOFTFLOAT_ROOT)

include(${CMAKE_CURRENT_LIST_DIR}/mipsel-linux-gnu.cmake)
