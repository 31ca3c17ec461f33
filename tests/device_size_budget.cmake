# SPDX-License-Identifier: MIT
# Fails when a file (the library, the tool) costs a device more than its
# budgets: its loadable size (text + data as size(1) counts them) and its
# stripped copy under xz -9, the two figures a firmware image pays for; the
# copy without the build tree's run path, which a device's file does not
# have and whose length is that of the folder the tree was cloned into.
# Either budget may be empty, and is then not checked:
#   cmake -DSIZE=... -DSTRIP=... -DXZ=... -DFILE=... -DWORK=dir
#         -DLOADABLE_BUDGET=n -DXZ_BUDGET=n -P device_size_budget.cmake
get_filename_component(name ${FILE} NAME)
execute_process(COMMAND ${SIZE} -B ${FILE} OUTPUT_VARIABLE berkeley RESULT_VARIABLE failed)
if(failed OR NOT berkeley MATCHES "\n *([0-9]+)[ \t]+([0-9]+)")
  message(FATAL_ERROR "${SIZE} failed on ${FILE}")
endif()
math(EXPR loadable "${CMAKE_MATCH_1} + ${CMAKE_MATCH_2}")
set(stripped ${WORK}/${name}.budget.stripped)
execute_process(COMMAND ${STRIP} -o ${stripped} ${FILE} RESULT_VARIABLE strip_failed)
if(NOT strip_failed)
  file(RPATH_REMOVE FILE ${stripped})
endif()
execute_process(COMMAND ${XZ} -9 -k -f ${stripped} RESULT_VARIABLE xz_failed)
if(strip_failed OR xz_failed)
  message(FATAL_ERROR "cannot strip and compress ${FILE}")
endif()
file(SIZE ${stripped}.xz compressed)
message(STATUS "${name}: ${loadable} bytes loadable (budget ${LOADABLE_BUDGET}), "
  "${compressed} under xz -9 (budget ${XZ_BUDGET})")
set(over "")
if(NOT LOADABLE_BUDGET STREQUAL "" AND loadable GREATER LOADABLE_BUDGET)
  list(APPEND over "loadable ${loadable} > ${LOADABLE_BUDGET}")
endif()
if(NOT XZ_BUDGET STREQUAL "" AND compressed GREATER XZ_BUDGET)
  list(APPEND over "xz ${compressed} > ${XZ_BUDGET}")
endif()
if(over)
  message(FATAL_ERROR "${name} over its budget: ${over}")
endif()
