# Each manual page must render without a single warning from groff.
foreach(page IN LISTS PAGES)
  execute_process(COMMAND ${GROFF} -t -ww -man -Tutf8 -z ${page}
    RESULT_VARIABLE status ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "${page} does not render cleanly (status ${status}):\n${warnings}")
  endif()
  message(STATUS "${page}: renders without warnings")
endforeach()
