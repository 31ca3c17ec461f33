# Each manual page must render without a single warning from groff.
#   cmake -DGROFF=... -DPAGES="a.1;b.5" [-DSYNTAX_PAGE=brelconfig.5
#         -DSYNTAX_EXAMPLE=file.conf -DPARSER_SOURCES="syntax.cpp;parser.cpp"] -P man_pages.cmake
# With SYNTAX_PAGE, that page must also show SYNTAX_EXAMPLE (a parser
# fixture, so the parser's tests hold what its comments claim) line for
# line, and name every message that the PARSER_SOURCES can give, so that
# neither the example nor the list of errors drifts from the parser.
foreach(page IN LISTS PAGES)
  execute_process(COMMAND ${GROFF} -t -ww -man -Tutf8 -z ${page}
    RESULT_VARIABLE status ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "${page} does not render cleanly (status ${status}):\n${warnings}")
  endif()
  message(STATUS "${page}: renders without warnings")
endforeach()

if(NOT SYNTAX_PAGE)
  return()
endif()

# As a reader sees it, in plain ASCII: no bold or underline, \- as -.
execute_process(COMMAND ${GROFF} -t -man -Tascii -P-cbou ${SYNTAX_PAGE}
  RESULT_VARIABLE status OUTPUT_VARIABLE shown)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${SYNTAX_PAGE} does not render (status ${status})")
endif()

# The example is indented as a block: without the indent, the fixture's text
# must appear whole.
string(REGEX REPLACE "\n +" "\n" unindented "${shown}")
file(READ ${SYNTAX_EXAMPLE} example)
string(FIND "${unindented}" "\n${example}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${SYNTAX_PAGE} does not show ${SYNTAX_EXAMPLE} line for line")
endif()
message(STATUS "${SYNTAX_PAGE} shows ${SYNTAX_EXAMPLE}")

# Messages are static texts: fail("...") in the grammar, named constants in
# the parser. Compared with the page's words, whatever its line breaks.
string(REGEX REPLACE "[ \n]+" " " words "${shown}")
set(messages)
foreach(source IN LISTS PARSER_SOURCES)
  file(STRINGS ${source} lines REGEX "fail\\(\"|constexpr const char \\*[a-z_]+ = \"")
  foreach(line IN LISTS lines)
    if(line MATCHES "\"([^\"]+)\"")
      list(APPEND messages "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endforeach()
list(LENGTH messages found)
if(found EQUAL 0)
  message(FATAL_ERROR "no messages found in ${PARSER_SOURCES}")
endif()
set(missing)
foreach(text IN LISTS messages)
  string(FIND "${words}" " ${text}" at)
  if(at EQUAL -1)
    list(APPEND missing "${text}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "${SYNTAX_PAGE} does not explain the parser's messages: ${missing}")
endif()
message(STATUS "${SYNTAX_PAGE} explains the parser's ${found} messages: ${messages}")
