# SPDX-License-Identifier: MIT
# Fails on any ELF program or shared object whose run path (DT_RUNPATH or
# DT_RPATH) the loader could resolve against the current folder:
#   cmake -DREADELF=... -DBUILD=build-dir -DWORK=scratch-dir -DTOOL=file-name -P run_paths.cmake
# It scans every such file in the build tree, then installs the build into
# WORK and scans that tree, where each entry must be $ORIGIN-based as well:
# an absolute one would point back into the build. The loader reads an
# empty entry, a "." or any relative one against the folder that the
# program is started from, where anyone may have left a libc.so.6.

cmake_minimum_required(VERSION 3.25)

# What an entry may be: in the build tree absolute or $ORIGIN-based, in an
# installed tree $ORIGIN-based only.
set(build_allowed "^(/|\\$ORIGIN(/|$)|\\$\\{ORIGIN\\}(/|$))")
set(installed_allowed "^(\\$ORIGIN(/|$)|\\$\\{ORIGIN\\}(/|$))")

# The entries of a colon-separated run path that do not match allowed, each
# in quotes.
function(unsafe_entries rpath allowed out)
  set(unsafe)
  set(rest "${rpath}")
  while(TRUE)
    string(FIND "${rest}" ":" at)
    if(at EQUAL -1)
      set(entry "${rest}")
    else()
      string(SUBSTRING "${rest}" 0 ${at} entry)
      math(EXPR at "${at} + 1")
      string(SUBSTRING "${rest}" ${at} -1 rest)
    endif()
    if(NOT entry MATCHES "${allowed}")
      list(APPEND unsafe "'${entry}'")
    endif()
    if(at EQUAL -1)
      break()
    endif()
  endwhile()
  set(${out} "${unsafe}" PARENT_SCOPE)
endfunction()

# The judge itself, on the shapes that the loader misreads and on good ones.
foreach(case
    "/a/src:/a/parser:|''" ":/a|''" "/a::/b|''" "/a:.|'.'" "lib:/a|'lib'" "./lib|'./lib'"
    "$ORIGINAL/lib|'$ORIGINAL/lib'" "/a/src:$ORIGIN/../lib:\${ORIGIN}|" "$ORIGIN|"
    "installed:/a/lib:$ORIGIN|'/a/lib'" "installed:$ORIGIN/../lib|")
  set(allowed "${build_allowed}")
  if(case MATCHES "^installed:")
    set(allowed "${installed_allowed}")
    string(SUBSTRING "${case}" 10 -1 case)
  endif()
  string(FIND "${case}" "|" bar)
  string(SUBSTRING "${case}" 0 ${bar} rpath)
  math(EXPR bar "${bar} + 1")
  string(SUBSTRING "${case}" ${bar} -1 want)
  unsafe_entries("${rpath}" "${allowed}" got)
  if(NOT "${got}" STREQUAL "${want}")
    message(FATAL_ERROR "run path '${rpath}': judged unsafe [${got}], want [${want}]")
  endif()
endforeach()

# ELF programs and shared objects under root (object files have no run path).
# Only files that the linker could have made, executable or named as a shared
# object, are read: other tests write and remove scratch files in the build
# tree while this one runs, and file(READ) of one that is gone is an error.
function(loadable_elf_files root out)
  execute_process(COMMAND find ${root} -type f ( -perm /111 -o -name *.so* )
    OUTPUT_VARIABLE listing ERROR_QUIET)
  string(REPLACE "\n" ";" files "${listing}")
  set(found)
  foreach(file IN LISTS files)
    if(file STREQUAL "" OR NOT EXISTS ${file})
      continue()
    endif()
    file(READ ${file} head LIMIT 18 HEX)
    if(NOT head MATCHES "^7f454c46" OR NOT head MATCHES "^....................................$")
      continue()
    endif()
    # e_type, at offset 16 in the file's byte order (EI_DATA, offset 5).
    string(SUBSTRING "${head}" 10 2 order)
    string(SUBSTRING "${head}" 32 4 type)
    if((order STREQUAL "01" AND type MATCHES "^0[23]00$") OR
       (order STREQUAL "02" AND type MATCHES "^000[23]$"))
      list(APPEND found ${file})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Checks the run paths of each file under root against allowed, which
# allowed_text says in words.
function(check_tree what root allowed allowed_text)
  loadable_elf_files(${root} files)
  set(bad)
  set(saw_tool FALSE)
  foreach(file IN LISTS files)
    get_filename_component(name ${file} NAME)
    if(name STREQUAL TOOL)
      set(saw_tool TRUE)
    endif()
    execute_process(COMMAND ${READELF} -d -W ${file}
      OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "readelf -d ${file} failed: ${err}")
    endif()
    string(REGEX MATCHALL "\\((RUNPATH|RPATH)\\) +Library r[a-z]*path: \\[[^]\n]*\\]"
           tags "${dynamic}")
    foreach(tag IN LISTS tags)
      string(REGEX REPLACE "^[^[]*\\[(.*)\\]$" "\\1" rpath "${tag}")
      unsafe_entries("${rpath}" "${allowed}" unsafe)
      if(unsafe)
        list(APPEND bad "${file}: [${rpath}], entries ${unsafe}")
      endif()
    endforeach()
  endforeach()
  list(LENGTH files count)
  if(NOT saw_tool)
    message(FATAL_ERROR "${what}: no ${TOOL} among the ${count} ELF files under ${root}")
  endif()
  if(bad)
    list(JOIN bad "\n  " bad)
    message(SEND_ERROR "${what}: run path entries that are not ${allowed_text}:\n  ${bad}")
  else()
    message(STATUS "${what}: ${count} ELF files, every run path entry ${allowed_text}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
check_tree("build tree" ${BUILD} "${build_allowed}" "absolute or $ORIGIN-based")
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/prefix
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}${err}")
endif()
check_tree("installed tree" ${WORK}/prefix "${installed_allowed}" "$ORIGIN-based")
