# What the tests need beyond a compiler, CMake and Ninja. With
# BRELCONFIG_TESTS=AUTO (the default) each missing piece leaves out what
# needs it, with one line that names the Debian package bringing it, so the
# library and the tool build on a bare machine. With ON (every test preset)
# each piece is required: a test workflow fails at configure time instead of
# skipping a check unseen.

# Sets var to the program's path, or leaves it false and says what is left out.
function(brel_find_test_program var name package what)
  find_program(${var} ${name})
  if(${var})
    return()
  endif()
  if(BRELCONFIG_TESTS STREQUAL "ON")
    message(FATAL_ERROR "${name} is needed by ${what} (Debian: ${package})")
  endif()
  message(STATUS "${name} not found: ${what} left out (Debian: ${package})")
endfunction()
