# SPDX-License-Identifier: MIT
# The headers that gen-c writes, as a daemon's build meets them, all at test
# time, so that a generator that writes a wrong header fails a test:
# 1. the header for odd.schema (awkward names and texts), written by TOOL
#    (through its emulator) from the source folder, with odd_test.c built
#    against it by the build's own C compiler, flags and library, as C99
#    under -Wall -Wextra -Wpedantic -Werror, and run there through EMULATOR;
# 2. with MATRIX_CC and MATRIX_CXX (natively), that header and
#    examples/devcfg.h compiled clean by each, as C99, C11, C17 and C2x and
#    as C++17 and C++20; and a misspelt member refused where the right one
#    compiles.
#   cmake -DTOOL=... -DEMULATOR=... -DSOURCE=... -DWORK=... -DCC=... -DFLAGS=...
#         -DLIBRARY_DIRS="a;b" [-DMATRIX_CC="gcc;clang" -DMATRIX_CXX="g++;clang++"]
#         -P gen_c_headers.cmake
set(warnings -Wall -Wextra -Wpedantic -Werror)
set(include ${SOURCE}/include)
set(parser ${SOURCE}/parser)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(must_succeed what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "${what}: status ${status}\n${ARGN}\n${out}${err}")
  endif()
endfunction()

execute_process(COMMAND ${TOOL} gen-c tests/gen_c/odd.schema oddcfg
  WORKING_DIRECTORY ${SOURCE} OUTPUT_FILE ${WORK}/oddcfg.h RESULT_VARIABLE status
  ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gen-c failed (${status}): ${err}")
endif()
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
set(link)
foreach(dir IN LISTS LIBRARY_DIRS)
  list(APPEND link -L${dir} -Wl,-rpath,${dir})
endforeach()
must_succeed("building odd_test.c on oddcfg.h"
  ${CC} -std=c99 ${warnings} ${flags} -I${include} -I${parser} -I${WORK}
        ${SOURCE}/tests/gen_c/odd_test.c ${link} -lbrelconfig -lbrelparser -o ${WORK}/odd_test)
execute_process(COMMAND ${EMULATOR} ${WORK}/odd_test ${WORK}/odd.conf WORKING_DIRECTORY ${SOURCE}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "odd_test: status ${status}\n${out}${err}")
endif()
message(STATUS "odd_test: ${out}")

if(NOT MATRIX_CC)
  return()
endif()
foreach(header ${WORK}/oddcfg.h ${SOURCE}/examples/devcfg.h)
  get_filename_component(name ${header} NAME_WE)
  get_filename_component(folder ${header} DIRECTORY)
  file(WRITE ${WORK}/${name}_only.c "#include \"${name}.h\"\n")
  file(WRITE ${WORK}/${name}_only.cpp "#include \"${name}.h\"\n")
  foreach(compiler IN LISTS MATRIX_CC)
    foreach(standard c99 c11 c17 c2x)
      must_succeed("${name}.h as ${standard}" ${compiler} -std=${standard} ${warnings}
        -fsyntax-only -I${include} -I${parser} -I${folder} ${WORK}/${name}_only.c)
    endforeach()
  endforeach()
  foreach(compiler IN LISTS MATRIX_CXX)
    foreach(standard c++17 c++20)
      must_succeed("${name}.h as ${standard}" ${compiler} -std=${standard} ${warnings}
        -fsyntax-only -I${include} -I${parser} -I${folder} ${WORK}/${name}_only.cpp)
    endforeach()
  endforeach()
endforeach()

foreach(member lan_mtu lan_mtuu)
  file(WRITE ${WORK}/${member}.c "#include \"devcfg.h\"\n"
    "int main(void)\n{\n    struct devcfg cfg = {0};\n"
    "    return devcfg_load(&cfg, \"x.conf\", NULL, 0) ? (int)cfg.network.${member} : 1;\n}\n")
endforeach()
foreach(compiler IN LISTS MATRIX_CC)
  must_succeed("cfg.network.lan_mtu" ${compiler} -std=c99 ${warnings} -fsyntax-only
    -I${include} -I${parser} -I${SOURCE}/examples ${WORK}/lan_mtu.c)
  execute_process(COMMAND ${compiler} -std=c99 ${warnings} -fsyntax-only -I${include}
      -I${parser} -I${SOURCE}/examples ${WORK}/lan_mtuu.c
    RESULT_VARIABLE status ERROR_VARIABLE err)
  if(status EQUAL 0 OR NOT err MATCHES "lan_mtuu")
    message(FATAL_ERROR "${compiler}: cfg.network.lan_mtuu compiled (status ${status}): ${err}")
  endif()
endforeach()
message(STATUS "the headers compile clean with ${MATRIX_CC} and ${MATRIX_CXX}; a misspelt member does not")
