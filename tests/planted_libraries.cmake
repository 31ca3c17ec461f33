# SPDX-License-Identifier: MIT
# Runs the built tool from a folder that holds libraries planted under the
# names it and its library need, and requires that none of them is loaded:
#   cmake -DTOOL=... -DLIBRARY=... -DPARSER=... -DEXAMPLE=... -DWORK=dir
#         [-DEMULATOR=command;args] -P planted_libraries.cmake
# The plants are copies of this build's own shared objects under the wrong
# names: each is a loadable object of the target's kind that lacks what its
# name promises, so a loader that picks one up fails at the start instead
# of running on.
set(plants ${WORK}/plants)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${plants})
file(COPY_FILE ${PARSER} ${plants}/libc.so.6)
file(COPY_FILE ${LIBRARY} ${plants}/libbrelparser.so)
file(COPY_FILE ${PARSER} ${plants}/libbrelconfig.so.0)
file(COPY_FILE ${EXAMPLE} ${plants}/device.conf)

function(run_tool out_status out_output)
  execute_process(COMMAND ${ARGN} ${EMULATOR} ${TOOL} get device.conf wireless ssid
    WORKING_DIRECTORY ${plants} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE err)
  set(${out_status} "${status}" PARENT_SCOPE)
  set(${out_output} "${output}${err}" PARENT_SCOPE)
endfunction()

# The plants must be able to fail the tool: found first, they do.
run_tool(status output ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${plants})
if(status EQUAL 0)
  message(FATAL_ERROR "the tool ran with the plants first in its search path, so they prove "
                      "nothing: ${output}")
endif()
message(STATUS "with the plants in LD_LIBRARY_PATH the tool fails (${status})")

run_tool(status output ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH)
if(NOT status EQUAL 0 OR NOT output STREQUAL "Living Room\n")
  message(FATAL_ERROR "run from a folder of planted libraries, the tool gave status ${status}: "
                      "${output}")
endif()
message(STATUS "run from a folder of planted libraries, the tool loads none of them")
