# SPDX-License-Identifier: MIT
# Run paths without an empty entry. For an installed file CMake writes the
# build tree's run path with ':'s after it, room for the installed run path
# to be written over it in place; and the loader reads each empty entry that
# the padding makes as the current folder, so a build-tree program would load
# a libc.so.6 planted wherever it is started. So the installed targets are
# linked with exactly the build tree's folders, and their install writes the
# installed run path over those (or removes it).

# The folder that holds a library target's file.
function(brel_library_folder target out)
  get_target_property(imported ${target} IMPORTED)
  if(imported)
    get_target_property(location ${target} IMPORTED_LOCATION)
    get_filename_component(folder "${location}" DIRECTORY)
    # The linker's own folders need no run path, as CMake would judge.
    if(folder IN_LIST CMAKE_C_IMPLICIT_LINK_DIRECTORIES)
      set(folder "")
    endif()
  else()
    get_target_property(folder ${target} LIBRARY_OUTPUT_DIRECTORY)
    if(NOT folder)
      get_target_property(folder ${target} BINARY_DIR)
    endif()
  endif()
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()

# brel_run_path(TARGET DESTINATION LIBRARIES lib... INSTALL entry...)
# links TARGET, installed to DESTINATION (relative to the prefix, or
# absolute), with the folders of LIBRARIES as its run path, and has the
# install give it the INSTALL entries instead (none: no run path).
function(brel_run_path target destination)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "LIBRARIES;INSTALL")
  set(build_entries)
  foreach(library IN LISTS arg_LIBRARIES)
    brel_library_folder(${library} folder)
    if(folder)
      list(APPEND build_entries "${folder}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES build_entries)
  list(JOIN build_entries : build)
  list(JOIN arg_INSTALL : installed)
  # The installed run path is written over the built one and must fit in it:
  # a repeated folder is a harmless entry, unlike the empty one.
  if(build_entries)
    list(GET build_entries -1 last)
    string(LENGTH "${installed}" need)
    string(LENGTH "${build}" have)
    while(have LESS need)
      string(APPEND build ":${last}")
      string(LENGTH "${build}" have)
    endwhile()
  elseif(installed)
    message(FATAL_ERROR "${target}: an installed run path needs one to write it over")
  endif()
  string(REPLACE ":" ";" build "${build}")
  set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "${build}")

  if(IS_ABSOLUTE "${destination}")
    set(file "\$ENV{DESTDIR}${destination}/$<TARGET_FILE_NAME:${target}>")
  else()
    set(file "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/$<TARGET_FILE_NAME:${target}>")
  endif()
  if(installed)
    install(CODE "file(RPATH_SET FILE \"${file}\" NEW_RPATH [[${installed}]])")
  elseif(build_entries)
    install(CODE "file(RPATH_REMOVE FILE \"${file}\")")
  endif()
endfunction()
