# SPDX-License-Identifier: MIT
# examples/devcfg.h must be what gen-c writes for examples/device.schema
# today, byte for byte: the header in the tree is fresh, and the generator
# deterministic (every build compiles the daemon from the committed copy,
# since only some builds have gen-c). Written twice, to the same bytes. The
# C API's guide links to the header and gives its size.
#   cmake -DTOOL=... -DSOURCE=... -DWORK=... -P gen_c_fresh.cmake
file(MAKE_DIRECTORY ${WORK})
foreach(run 1 2)
  execute_process(COMMAND ${TOOL} gen-c examples/device.schema devcfg
    WORKING_DIRECTORY ${SOURCE} OUTPUT_FILE ${WORK}/devcfg.${run}.h RESULT_VARIABLE status
    ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gen-c failed (${status}): ${err}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/devcfg.1.h ${WORK}/devcfg.2.h
  RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "gen-c wrote two headers for one schema: ${WORK}/devcfg.1.h, devcfg.2.h")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/devcfg.1.h
  ${SOURCE}/examples/devcfg.h RESULT_VARIABLE stale)
if(stale)
  message(FATAL_ERROR "examples/devcfg.h is not what gen-c writes now (${WORK}/devcfg.1.h); "
    "in the source folder: brelconfig gen-c examples/device.schema devcfg > examples/devcfg.h")
endif()

# Read as prose: a line break is a blank.
file(READ ${SOURCE}/docs/c-api.md guide)
string(REGEX REPLACE "[ \n]+" " " guide "${guide}")
file(READ ${SOURCE}/examples/devcfg.h header)
string(LENGTH "${header}" size)
string(REGEX MATCHALL "\n" line_ends "${header}")
list(LENGTH line_ends lines)
string(REGEX REPLACE "([0-9])([0-9][0-9][0-9])$" "\\1 \\2" shown_size "${size}")
string(FIND "${guide}" "[examples/devcfg.h](../examples/devcfg.h), ${shown_size} bytes, ${lines} lines" at)
if(at EQUAL -1)
  message(FATAL_ERROR "docs/c-api.md does not give examples/devcfg.h's size: ${shown_size} bytes, ${lines} lines")
endif()
