# SPDX-License-Identifier: MIT
# What the tests need beyond a compiler, CMake and Ninja. With
# BRELCONFIG_TESTS=AUTO (the default) each missing piece leaves out what
# needs it, with one line that names the Debian package bringing it, so the
# library and the tool build on a bare machine. With ON (every test preset)
# each piece is required: a test workflow fails at configure time instead of
# skipping a check unseen.

# Included only when BRELCONFIG_TESTS is true: ON, or any true value other
# than AUTO, requires every piece.
string(TOUPPER "${BRELCONFIG_TESTS}" tests_setting)
if(tests_setting STREQUAL "AUTO")
  set(BRELCONFIG_TESTS_REQUIRED OFF)
else()
  set(BRELCONFIG_TESTS_REQUIRED ON)
endif()

# Says that name, which what needs, is missing: an error when the tests are
# required, else one line on what is left out.
function(brel_test_piece_missing name what package)
  if(BRELCONFIG_TESTS_REQUIRED)
    message(FATAL_ERROR "${name} is needed by ${what} (Debian: ${package})")
  endif()
  message(STATUS "${name} not found: ${what} left out (Debian: ${package})")
endfunction()

# Sets var to the program's path, or leaves it false and says what is left out.
function(brel_find_test_program var name package what)
  find_program(${var} ${name})
  if(NOT ${var})
    brel_test_piece_missing(${name} "${what}" "${package}")
  endif()
endfunction()
