# SPDX-License-Identifier: MIT
# The installed tree as another project, a user and a script see it, with
# nothing in the environment to help the loader find its libraries.
#
# 1. Installs this build (stripped) into a scratch prefix and moves the
#    prefix elsewhere. The installed tool, a C program built through
#    pkg-config with an rpath to the prefix (and one on a header that the
#    installed gen-c writes), and a C++ program built through find_package
#    must all start and read the example file; every per-call
#    manual page must open with man -l from another folder, and
#    bash-completion must load the completion for the moved tool.
# 2. Configures this source again with an absolute library folder, installs
#    it, and builds and runs the C program through its pkg-config file.
set(expected "Living Room 1500\n")

function(must_succeed what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}${err}")
  endif()
endfunction()

# Every installed program runs with LD_LIBRARY_PATH unset: the files' own
# run paths must do. A build without them (RUN_PATHS off, as a distribution
# builds) installs for the system's library folder, which a scratch prefix is
# not: there LD_LIBRARY_PATH names the folder. Sets loader_path in the caller.
macro(installed_loader_path)
  if(RUN_PATHS)
    set(loader_path --unset=LD_LIBRARY_PATH)
  else()
    set(loader_path LD_LIBRARY_PATH=${libdir})
  endif()
endmacro()

function(run_installed program expected)
  installed_loader_path()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${loader_path} ${program} ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT out STREQUAL "${expected}")
    message(FATAL_ERROR "${program} gave status ${status}, output '${out}', errors '${err}'")
  endif()
  message(STATUS "${program}: ${out}")
endfunction()

# The C consumer through pkg-config, linked as its users would: the flags
# plus an rpath to the library folder.
function(build_c_consumer pcdir libdir into)
  file(COPY ${SOURCE}/tests/consumers/c DESTINATION ${into})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${pcdir} ${PKG_CONFIG} --cflags --libs brelconfig
    RESULT_VARIABLE status OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "pkg-config does not find brelconfig in ${pcdir}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  must_succeed("building the pkg-config consumer with ${flags}"
    ${CC} -std=c99 -Wall -Werror ${into}/c/main.c ${flags} -Wl,-rpath,${libdir}
          -o ${into}/c/consumer)
  run_installed(${into}/c/consumer "${expected}" ${EXAMPLE})
endfunction()

# The same, on a header that the installed gen-c writes for the example's
# schema: the installed headers and library are all that it needs.
function(build_gen_c_consumer tool pcdir libdir into)
  file(COPY ${SOURCE}/tests/consumers/gen_c DESTINATION ${into})
  installed_loader_path()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${loader_path}
      ${tool} gen-c ${SCHEMA} devcfg
    OUTPUT_FILE ${into}/gen_c/devcfg.h RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the installed gen-c failed (${status}): ${err}")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${pcdir} ${PKG_CONFIG} --cflags --libs brelconfig
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  must_succeed("building the gen-c consumer with ${flags}"
    ${CC} -std=c99 -Wall -Wextra -Wpedantic -Werror ${into}/gen_c/main.c ${flags}
          -Wl,-rpath,${libdir} -o ${into}/gen_c/consumer)
  run_installed(${into}/gen_c/consumer "${expected}" ${EXAMPLE})
endfunction()

# 1. A stripped install, moved.
file(REMOVE_RECURSE ${WORK})
must_succeed("cmake --install" ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/staged --strip)
# Nothing installed may point back at where it was built or staged.
file(RENAME ${WORK}/staged ${WORK}/moved)
set(prefix ${WORK}/moved)
file(GLOB_RECURSE installed_texts ${prefix}/*.pc ${prefix}/*.cmake)
foreach(file IN LISTS installed_texts)
  file(READ ${file} text)
  foreach(path ${SOURCE} ${BUILD} ${WORK})
    string(FIND "${text}" "${path}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${file} names ${path}")
    endif()
  endforeach()
endforeach()
set(libdir ${prefix}/${LIBDIR})

run_installed(${prefix}/${BINDIR}/brelconfig "Living Room\n" get ${EXAMPLE} wireless ssid)
build_c_consumer(${libdir}/pkgconfig ${libdir} ${WORK})
if(GENERATOR_BUILT)
  build_gen_c_consumer(${prefix}/${BINDIR}/brelconfig ${libdir}/pkgconfig ${libdir} ${WORK})
endif()

# The bash completion, loaded by bash-completion's own loader as a user's
# bash loads it (XDG_DATA_DIRS naming the prefix's data folder, as a profile
# does for a prefix of one's own), completes the moved tool's commands.
if(IS_ABSOLUTE "${COMPLETIONSDIR}")
  set(completion ${COMPLETIONSDIR}/brelconfig)
else()
  set(completion ${prefix}/${COMPLETIONSDIR}/brelconfig)
endif()
if(NOT EXISTS ${completion})
  message(FATAL_ERROR "no bash completion installed at ${completion}")
endif()
if(BASH_COMPLETION AND COMPLETIONSDIR MATCHES "^(.*)/bash-completion/completions$")
  file(WRITE ${WORK}/complete.sh [=[
source "$1" || exit 1
__load_completion brelconfig || { echo "the loader finds no completion"; exit 1; }
complete -p brelconfig
COMP_LINE="$2 "
COMP_POINT=${#COMP_LINE}
_brelconfig brelconfig "" "$2"
echo "${COMPREPLY[*]}"
]=])
  installed_loader_path()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${loader_path}
      XDG_DATA_DIRS=${prefix}/${CMAKE_MATCH_1} BASH_COMPLETION_USER_DIR=${WORK}/none
      ${BASH} ${WORK}/complete.sh ${BASH_COMPLETION} ${prefix}/${BINDIR}/brelconfig
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT out MATCHES "complete -F _brelconfig brelconfig\n.*get show .*rename-section")
    message(FATAL_ERROR "the installed completion gave status ${status}, '${out}', errors '${err}'")
  endif()
  message(STATUS "bash-completion loads ${completion}: ${out}")
endif()

file(COPY ${SOURCE}/tests/consumers/cxx DESTINATION ${WORK})
must_succeed("configuring the find_package consumer"
  ${CMAKE_COMMAND} -S ${WORK}/cxx -B ${WORK}/cxx/build -G ${GENERATOR}
  -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix})
must_succeed("building the find_package consumer" ${CMAKE_COMMAND} --build ${WORK}/cxx/build)
run_installed(${WORK}/cxx/build/consumer "${expected}" ${EXAMPLE})

# man -l reads a .so request relative to the current folder, and then
# renders an empty page with status 0: only the text tells.
foreach(call config_open config_refresh config_close
             config_getstr config_getint config_getbool config_getflt
             config_strict_getint config_strict_getflt config_strict_getbool
             config_strict_readint config_strict_readflt config_read_status_text
             config_type_accepts config_type_describe config_type_name config_type_truth)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env MANWIDTH=80 ${MAN} -l ${prefix}/${MANDIR}/man3/${call}.3
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE page ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT err STREQUAL "" OR NOT page MATCHES "NAME.*${call}.*SYNOPSIS")
    message(FATAL_ERROR "man -l ${call}.3 gave status ${status}, errors '${err}'")
  endif()
endforeach()
message(STATUS "the per-call manual pages open with man -l")

# Every page by the name a reader types, as man finds it in the prefix.
foreach(request "1;brelconfig;man1/brelconfig.1" "3;brelconfig;man3/brelconfig.3"
                "5;brelconfig;man5/brelconfig.5" "any;brelconfig.hpp;man3/brelconfig.hpp.3"
                "5;brelconfig-schema;man5/brelconfig-schema.5")
  list(GET request 0 section)
  if(section STREQUAL "any")
    set(section "")
  endif()
  list(GET request 1 name)
  list(GET request 2 file)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env MANWIDTH=80
      ${MAN} -M ${prefix}/${MANDIR} ${section} ${name}
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE page ERROR_VARIABLE err)
  execute_process(COMMAND ${MAN} -M ${prefix}/${MANDIR} -w ${section} ${name}
    OUTPUT_VARIABLE where OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0 OR NOT err STREQUAL "" OR NOT page MATCHES "NAME.*${name}"
     OR NOT where STREQUAL "${prefix}/${MANDIR}/${file}")
    message(FATAL_ERROR "man ${section} ${name} gave status ${status}, ${where}, errors '${err}'")
  endif()
endforeach()
message(STATUS "man finds brelconfig(1), (3), (5), brelconfig.hpp(3) and brelconfig-schema(5) in the prefix")

# 2. An absolute library folder outside the prefix.
set(abs ${WORK}/absolute)
must_succeed("configuring with an absolute library folder"
  ${CMAKE_COMMAND} -S ${SOURCE} -B ${abs}/build -G ${GENERATOR}
  -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Release
  -DBRELCONFIG_TESTS=OFF -DBRELCONFIG_BENCHMARKS=OFF
  -DCMAKE_INSTALL_PREFIX=${abs}/prefix -DCMAKE_INSTALL_LIBDIR=${abs}/lib64)
must_succeed("building with an absolute library folder" ${CMAKE_COMMAND} --build ${abs}/build)
must_succeed("installing with an absolute library folder" ${CMAKE_COMMAND} --install ${abs}/build)
set(RUN_PATHS ON)
build_c_consumer(${abs}/lib64/pkgconfig ${abs}/lib64 ${abs})
run_installed(${abs}/prefix/bin/brelconfig "Living Room\n" get ${EXAMPLE} wireless ssid)
