# SPDX-License-Identifier: MIT
# C++ inside, nothing of the C++ runtime outside: no exceptions, no RTTI and
# no libstdc++ or libgcc_s among the needed libraries, because the device has
# no room for them. The C driver adds no libstdc++ of its own, but CMake still
# names it on the link line of a target with C++ objects: --as-needed leaves
# it out while nothing uses it, and the elf_interface test fails when
# something does. --no-undefined turns any other missing symbol into a link
# error here, not on the device.
# On MIPS, whose GOT stays writable, a library without the C start files
# holds nothing for -z relro to protect, and the linker then writes no
# PT_GNU_RELRO segment, which hardening checks (lintian's among them) take
# for a library built without it. ON links src/relro_anchor.c into each
# shared library to give the segment something to cover; the firmware build
# at -Os leaves it out, since on the device it protects nothing and costs
# about 60 bytes against the library's size budget.
option(BRELCONFIG_RELRO_SEGMENT "Give each shared library a PT_GNU_RELRO segment on every target" ON)

function(brel_runtime_free target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fno-threadsafe-statics>
    -fvisibility=hidden $<$<COMPILE_LANGUAGE:CXX>:-fvisibility-inlines-hidden>)
  set_target_properties(${target} PROPERTIES LINKER_LANGUAGE C)
  target_link_options(${target} PRIVATE
    -static-libgcc LINKER:--as-needed LINKER:-z,relro LINKER:-z,now)
  # A library without the C start files. They hold _init and _fini and the
  # C++ runtime's hooks (transactional-memory clone tables, frame
  # registration, a __cxa_finalize call at unload), none of which a library
  # without static constructors or destructors uses: on MIPS they were 800 of
  # its 4 000 loadable bytes. The loader still runs .init_array and
  # .fini_array (sanitizers and coverage put theirs there), and a static
  # object with a destructor would need crtbegin's __dso_handle, which
  # --no-undefined turns into a link error.
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    target_link_options(${target} PRIVATE -nostartfiles)
    if(BRELCONFIG_RELRO_SEGMENT)
      target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/relro_anchor.c)
    endif()
  endif()
  # Coverage for the fuzzer, in the code it is meant to explore.
  if(BRELCONFIG_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  # A sanitizer runtime lives in the executable, so its symbols stay open.
  if(NOT BRELCONFIG_SANITIZE)
    target_link_options(${target} PRIVATE LINKER:--no-undefined)
  endif()
endfunction()

# An exported interface that is exactly the names in a version script.
function(brel_export_only target map)
  target_link_options(${target} PRIVATE LINKER:--version-script=${map})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()
