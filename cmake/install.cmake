# SPDX-License-Identifier: MIT
# What `cmake --install` lays out beside the targets' own rules: the
# pkg-config file and the CMake package, both relative to wherever the
# prefix ends up, so an installed tree can be moved.
include(CMakePackageConfigHelpers)

# Run paths relative to the installed files: libbrelconfig finds the parser
# beside itself, the tool finds both in the library folder, from any prefix.
include(${CMAKE_CURRENT_LIST_DIR}/run_paths.cmake)
set(library_rpath)
set(tool_rpath)
if(BRELCONFIG_INSTALL_RPATH)
  if(NOT BRELCONFIG_PLATFORM_PARSER)
    set(library_rpath "$ORIGIN")
  endif()
  file(RELATIVE_PATH lib_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
  set(tool_rpath "$ORIGIN/${lib_from_bin}")
endif()
brel_run_path(brelconfig ${CMAKE_INSTALL_LIBDIR} LIBRARIES brelparser INSTALL ${library_rpath})
brel_run_path(brelconfig_tool ${CMAKE_INSTALL_BINDIR}
  LIBRARIES brelconfig brelparser INSTALL ${tool_rpath})

set(cmake_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/brelconfig)
install(EXPORT brelconfigTargets NAMESPACE brelconfig:: DESTINATION ${cmake_package_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/brelconfigConfig.cmake.in
  ${PROJECT_BINARY_DIR}/brelconfigConfig.cmake INSTALL_DESTINATION ${cmake_package_dir})
# The soname carries the major version: 0.x releases keep the ABI.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/brelconfigConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/brelconfigConfig.cmake
              ${PROJECT_BINARY_DIR}/brelconfigConfigVersion.cmake
        DESTINATION ${cmake_package_dir})

# ${pcfiledir} is where pkg-config found the file. With a relative library
# folder the prefix lies as many levels up as that folder is deep, so the
# tree can be moved. An absolute library folder lies outside any prefix: the
# file then names the prefix of the install itself, known only when it runs
# (cmake --install --prefix may differ from the configured one).
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(pc_prefix "@install_prefix@")
  set(pc_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
  file(RELATIVE_PATH prefix_from_pcdir /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
  string(REGEX REPLACE "/$" "" prefix_from_pcdir "${prefix_from_pcdir}")
  set(pc_prefix "\${pcfiledir}/${prefix_from_pcdir}")
  set(pc_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(pc_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(pc_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/brelconfig.pc.in ${PROJECT_BINARY_DIR}/brelconfig.pc.in
  @ONLY)
install(CODE "
  set(install_prefix \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${PROJECT_BINARY_DIR}/brelconfig.pc.in\" \"${PROJECT_BINARY_DIR}/brelconfig.pc\" @ONLY)
")
install(FILES ${PROJECT_BINARY_DIR}/brelconfig.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(FILES ${PROJECT_SOURCE_DIR}/man/brelconfig.3 ${PROJECT_SOURCE_DIR}/man/brelconfig.hpp.3
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)
# The schema is the tool's, whichever parser reads it.
install(FILES ${PROJECT_SOURCE_DIR}/man/brelconfig-schema.5 DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
# The file syntax is this tree's parser's: a platform's parser has its own.
if(NOT BRELCONFIG_PLATFORM_PARSER)
  install(FILES ${PROJECT_SOURCE_DIR}/man/brelconfig.5 DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
endif()
# Each call's own page is a link to the one that describes them all: unlike a
# .so request, a link opens with man -l from any folder.
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/man3)
foreach(call config_open config_refresh config_close
             config_getstr config_getint config_getbool config_getflt
             config_strict_getint config_strict_getflt config_strict_getbool
             config_strict_readint config_strict_readflt config_read_status_text
             config_type_accepts config_type_describe config_type_name config_type_truth)
  file(CREATE_LINK brelconfig.3 ${PROJECT_BINARY_DIR}/man3/${call}.3 SYMBOLIC)
  install(FILES ${PROJECT_BINARY_DIR}/man3/${call}.3 DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)
endforeach()
