# SPDX-License-Identifier: MIT
# Line and branch coverage of the two libraries from the last test run: a
# figure to read, not a gate. Run the tests first, then this target.
find_program(GCOVR gcovr REQUIRED)
set(gcovr_scope --root ${PROJECT_SOURCE_DIR} --object-directory ${PROJECT_BINARY_DIR}
    --filter ${PROJECT_SOURCE_DIR}/src/ --filter ${PROJECT_SOURCE_DIR}/parser/
    --exclude-unreachable-branches --exclude-throw-branches)
add_custom_target(coverage
  COMMAND ${GCOVR} ${gcovr_scope} --txt
  COMMAND ${GCOVR} ${gcovr_scope} --branches --txt --print-summary
  COMMENT "Line and branch coverage of src/ and parser/"
  VERBATIM)
