# SPDX-License-Identifier: MIT
# Prints the stripped size of each file and fails when one exceeds BUDGET
# bytes, so that growth shows the day it happens:
#   cmake -DSTRIP=... -DBUDGET=... -DFILES="a;b" -DWORK=dir -P binary_sizes.cmake
set(over "")
foreach(file IN LISTS FILES)
  get_filename_component(name ${file} NAME)
  set(copy ${WORK}/${name}.stripped)
  execute_process(COMMAND ${STRIP} -o ${copy} ${file} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${STRIP} failed on ${file}")
  endif()
  file(SIZE ${copy} size)
  message(STATUS "${name}: ${size} bytes stripped")
  if(size GREATER BUDGET)
    list(APPEND over "${name} (${size})")
  endif()
endforeach()
if(over)
  message(FATAL_ERROR "over the budget of ${BUDGET} bytes: ${over}")
endif()
