# SPDX-License-Identifier: MIT
# GoogleTest for the build at hand: the installed package natively, and for a
# cross build the sources that Debian's libgtest-dev installs, compiled for
# the target. Sets BRELCONFIG_HAVE_GTEST.
set(BRELCONFIG_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources, used when cross-compiling")
set(BRELCONFIG_HAVE_GTEST OFF)
if(CMAKE_CROSSCOMPILING)
  if(EXISTS ${BRELCONFIG_GTEST_SOURCE_DIR}/CMakeLists.txt)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(${BRELCONFIG_GTEST_SOURCE_DIR}
                     ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
    set(BRELCONFIG_HAVE_GTEST ON)
  endif()
else()
  find_package(GTest CONFIG QUIET)
  set(BRELCONFIG_HAVE_GTEST ${GTest_FOUND})
endif()
if(BRELCONFIG_HAVE_GTEST)
  include(GoogleTest)
else()
  brel_test_piece_missing(GoogleTest "the tests" "libgtest-dev libgmock-dev")
endif()
