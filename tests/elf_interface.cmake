# SPDX-License-Identifier: MIT
# Checks the dynamic interface of the built libraries with readelf:
#   cmake -DREADELF=... -DLIBRARY=libbrelconfig.so.0 -DPARSER=libbrelparser.so
#         [-DTREE_PARSER=ON] [-DTOOL=brelconfig] -P elf_interface.cmake
# and what the TOOL and, when it is this tree's (TREE_PARSER), the parser
# need; given FLOAT_ABI (soft or hard, for MIPS), that the floating-point ABI
# of the library, the parser, the TOOL and the target's LIBC (each optional)
# is that one.
set(expected_exports
  config_close config_getbool config_getflt config_getint config_getstr config_open config_refresh)
set(expected_needed libbrelparser.so libc.so.6)

function(readelf_lines out)
  execute_process(COMMAND ${READELF} -W ${ARGN}
    OUTPUT_VARIABLE text RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "readelf ${ARGN} failed: ${err}")
  endif()
  string(REPLACE "\n" ";" lines "${text}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# Defined symbols that another object can bind to.
function(exported_symbols file out)
  readelf_lines(lines --dyn-syms ${file})
  set(names)
  foreach(line IN LISTS lines)
    # Num: Value Size Type Bind Vis Ndx Name
    if(line MATCHES "^ *[0-9]+: +[0-9a-f]+ +[0-9]+ +[A-Z_]+ +(GLOBAL|WEAK|UNIQUE) +(DEFAULT|PROTECTED) +([0-9A-Z]+) +([^ @]+)")
      if(NOT CMAKE_MATCH_3 STREQUAL "UND")
        list(APPEND names ${CMAKE_MATCH_4})
      endif()
    endif()
  endforeach()
  list(SORT names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

function(dynamic_tag file tag out)
  readelf_lines(lines -d ${file})
  set(values)
  foreach(line IN LISTS lines)
    if(line MATCHES "\\(${tag}\\) +[^[]*\\[([^]]+)\\]")
      list(APPEND values ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(${out} "${values}" PARENT_SCOPE)
endfunction()

function(expect what got want)
  if(NOT "${got}" STREQUAL "${want}")
    message(SEND_ERROR "${what}: got [${got}], want [${want}]")
  else()
    message(STATUS "${what}: ${got}")
  endif()
endfunction()

exported_symbols(${LIBRARY} exports)
expect("libbrelconfig exports" "${exports}" "${expected_exports}")
dynamic_tag(${LIBRARY} NEEDED needed)
list(SORT needed)
expect("libbrelconfig needs" "${needed}" "${expected_needed}")
dynamic_tag(${LIBRARY} SONAME soname)
expect("libbrelconfig SONAME" "${soname}" "libbrelconfig.so.0")
dynamic_tag(${PARSER} SONAME parser_soname)
expect("libbrelparser SONAME" "${parser_soname}" "libbrelparser.so")

# CMake names libstdc++ on the link line of everything with C++ objects, the
# C-linked ones included, and only --as-needed leaves it out: so the needs of
# this tree's parser and of the tool are read too.
if(TREE_PARSER)
  dynamic_tag(${PARSER} NEEDED parser_needed)
  expect("libbrelparser needs" "${parser_needed}" "libc.so.6")
endif()
if(TOOL)
  dynamic_tag(${TOOL} NEEDED tool_needed)
  list(SORT tool_needed)
  expect("brelconfig needs" "${tool_needed}" "libbrelconfig.so.0;libbrelparser.so;libc.so.6")
endif()

# MIPS: glibc's loader skips a library whose floating-point ABI differs from
# the program's, so a soft-float device cannot load a hard-float build.
function(float_abi file out)
  readelf_lines(lines -A ${file})
  set(abi "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^FP ABI: +(.+)$")
      set(abi "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} "${abi}" PARENT_SCOPE)
endfunction()

if(FLOAT_ABI STREQUAL "soft")
  set(abi_pattern "^Soft float$")
elseif(FLOAT_ABI STREQUAL "hard")
  set(abi_pattern "^Hard float")
elseif(FLOAT_ABI)
  message(FATAL_ERROR "FLOAT_ABI is soft or hard, not ${FLOAT_ABI}")
endif()
if(FLOAT_ABI)
  foreach(file IN LISTS LIBRARY PARSER TOOL LIBC)
    get_filename_component(name ${file} NAME)
    float_abi(${file} abi)
    if(abi MATCHES "${abi_pattern}")
      message(STATUS "${name} floating-point ABI: ${abi}")
    else()
      message(SEND_ERROR "${name} floating-point ABI: got [${abi}], want ${FLOAT_ABI} float")
    endif()
  endforeach()
endif()
