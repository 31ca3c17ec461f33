# SPDX-License-Identifier: MIT
# The newest version of CHANGELOG.md (after Unreleased) is the project's, as
# debian/changelog's newest entry is: a release changes all three.
#   cmake -DVERSION=... -DSOURCE=... -P changelog_version.cmake
file(STRINGS ${SOURCE}/CHANGELOG.md headings REGEX "^## \\[")
set(released)
foreach(heading IN LISTS headings)
  if(heading MATCHES "^## \\[([0-9]+\\.[0-9]+\\.[0-9]+)\\] - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
    set(released ${CMAKE_MATCH_1})
    break()
  elseif(NOT heading STREQUAL "## [Unreleased]")
    message(FATAL_ERROR "CHANGELOG.md: '${heading}' is neither [Unreleased] nor [X.Y.Z] - YYYY-MM-DD")
  endif()
endforeach()
file(STRINGS ${SOURCE}/debian/changelog debian LIMIT_COUNT 1)
string(REGEX MATCH "^brelconfig \\(([^)]*)\\)" _ "${debian}")
set(packaged ${CMAKE_MATCH_1})
if(NOT released STREQUAL VERSION OR NOT packaged STREQUAL VERSION)
  message(FATAL_ERROR "CMakeLists.txt says ${VERSION}, CHANGELOG.md's newest version is "
                      "'${released}', debian/changelog's '${packaged}'")
endif()
message(STATUS "version ${VERSION} in CMakeLists.txt, CHANGELOG.md and debian/changelog")
