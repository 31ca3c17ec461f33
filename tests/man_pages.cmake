# SPDX-License-Identifier: MIT
# Each manual page must render without a single warning from groff.
#   cmake -DGROFF=... -DPAGES="a.1;b.5" [-DSYNTAX_PAGE=brelconfig.5
#         -DSYNTAX_EXAMPLE=file.conf -DPARSER_SOURCES="syntax.cpp;parser.cpp"]
#         [-DSCHEMA_PAGE=brelconfig-schema.5 -DSCHEMA_SOURCES=datatype.cpp] -P man_pages.cmake
# With SYNTAX_PAGE, that page must also show SYNTAX_EXAMPLE (a parser
# fixture, so the parser's tests hold what its comments claim) line for
# line, and name every message that the PARSER_SOURCES can give, so that
# neither the example nor the list of errors drifts from the parser. With
# SCHEMA_PAGE, that page must name every message of the SCHEMA_SOURCES, the
# part of a type's text it quotes ("%s") written as "text".
foreach(page IN LISTS PAGES)
  execute_process(COMMAND ${GROFF} -t -ww -man -Tutf8 -z ${page}
    RESULT_VARIABLE status ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "${page} does not render cleanly (status ${status}):\n${warnings}")
  endif()
  message(STATUS "${page}: renders without warnings")
endforeach()

# As a reader sees it, in plain ASCII, its words on one line: no bold or
# underline, \- as -.
function(shown_words page out)
  execute_process(COMMAND ${GROFF} -t -man -Tascii -P-cbou ${page}
    RESULT_VARIABLE status OUTPUT_VARIABLE shown)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${page} does not render (status ${status})")
  endif()
  set(${out} "${shown}" PARENT_SCOPE)
endfunction()

# Messages are static texts: fail("...") in the grammar, named constants in
# the parser. Compared with the page's words, whatever its line breaks.
function(expect_messages page sources)
  shown_words(${page} shown)
  string(REGEX REPLACE "[ \n]+" " " words "${shown}")
  set(messages)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} lines REGEX "fail\\(\"|constexpr const char \\*[a-z_]+ = \"")
    foreach(line IN LISTS lines)
      if(line MATCHES "\"([^\"]+)\"")
        string(REPLACE "%s" "text" text "${CMAKE_MATCH_1}")
        list(APPEND messages "${text}")
      endif()
    endforeach()
  endforeach()
  list(LENGTH messages found)
  if(found EQUAL 0)
    message(FATAL_ERROR "no messages found in ${sources}")
  endif()
  set(missing)
  foreach(text IN LISTS messages)
    string(FIND "${words}" " ${text}" at)
    if(at EQUAL -1)
      list(APPEND missing "${text}")
    endif()
  endforeach()
  if(missing)
    message(FATAL_ERROR "${page} does not explain the messages: ${missing}")
  endif()
  message(STATUS "${page} explains the ${found} messages: ${messages}")
endfunction()

if(SCHEMA_PAGE)
  expect_messages(${SCHEMA_PAGE} "${SCHEMA_SOURCES}")
endif()

if(NOT SYNTAX_PAGE)
  return()
endif()

shown_words(${SYNTAX_PAGE} shown)

# The example is indented as a block: without the indent, the fixture's text
# must appear whole.
string(REGEX REPLACE "\n +" "\n" unindented "${shown}")
file(READ ${SYNTAX_EXAMPLE} example)
string(FIND "${unindented}" "\n${example}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${SYNTAX_PAGE} does not show ${SYNTAX_EXAMPLE} line for line")
endif()
message(STATUS "${SYNTAX_PAGE} shows ${SYNTAX_EXAMPLE}")

expect_messages(${SYNTAX_PAGE} "${PARSER_SOURCES}")
