# What `cmake --install` lays out beside the targets' own rules: the
# pkg-config file and the CMake package, both relative to wherever the
# prefix ends up, so an installed tree can be moved.
include(CMakePackageConfigHelpers)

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

# ${pcfiledir} is where pkg-config found the file; the prefix lies as many
# levels up as the library folder is deep. Absolute install folders give an
# absolute, unmovable file.
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(pc_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(pc_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
file(RELATIVE_PATH pc_prefix_from_pcdir /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
string(REGEX REPLACE "/$" "" pc_prefix_from_pcdir "${pc_prefix_from_pcdir}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/brelconfig.pc.in ${PROJECT_BINARY_DIR}/brelconfig.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/brelconfig.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(FILES ${PROJECT_SOURCE_DIR}/man/brelconfig.3 DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)
# Each call's own page leads to the one that describes them all.
foreach(call config_open config_refresh config_close
             config_getstr config_getint config_getbool config_getflt)
  file(WRITE ${PROJECT_BINARY_DIR}/man3/${call}.3 ".so man3/brelconfig.3\n")
  install(FILES ${PROJECT_BINARY_DIR}/man3/${call}.3 DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)
endforeach()
