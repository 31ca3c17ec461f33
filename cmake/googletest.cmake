# GoogleTest for the build at hand: the installed package natively, and for a
# cross build the sources that Debian's libgtest-dev installs, compiled for
# the target.
set(BRELCONFIG_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources, used when cross-compiling")
if(CMAKE_CROSSCOMPILING)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${BRELCONFIG_GTEST_SOURCE_DIR}
                   ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
else()
  find_package(GTest CONFIG REQUIRED)
endif()
include(GoogleTest)
