# The headers that gen-c writes compile without a warning, as a daemon
# compiles them: with GCC and clang, as C99, C11, C17 and C2x and as C++17
# and C++20, under -Wall -Wextra -Wpedantic -Werror. And a misspelt member
# does not compile, where the right one does.
#   cmake -DCC="gcc;clang" -DCXX="g++;clang++" -DINCLUDE=dir -DHEADERS="a.h;b.h"
#         -DMISSPELT=devcfg.h -DWORK=dir -P gen_c_compile.cmake
set(flags -Wall -Wextra -Wpedantic -Werror -fsyntax-only -I${INCLUDE})
file(MAKE_DIRECTORY ${WORK})

function(must_compile compiler source)
  execute_process(COMMAND ${compiler} ${flags} ${ARGN} ${source}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "${compiler} ${ARGN} ${source}: status ${status}\n${out}${err}")
  endif()
endfunction()

foreach(header IN LISTS HEADERS)
  get_filename_component(name ${header} NAME_WE)
  get_filename_component(folder ${header} DIRECTORY)
  file(WRITE ${WORK}/${name}.c "#include \"${name}.h\"\n")
  file(WRITE ${WORK}/${name}.cpp "#include \"${name}.h\"\n")
  foreach(compiler IN LISTS CC)
    foreach(standard c99 c11 c17 c2x)
      must_compile(${compiler} ${WORK}/${name}.c -std=${standard} -I${folder})
    endforeach()
  endforeach()
  foreach(compiler IN LISTS CXX)
    foreach(standard c++17 c++20)
      must_compile(${compiler} ${WORK}/${name}.cpp -std=${standard} -I${folder})
    endforeach()
  endforeach()
endforeach()

get_filename_component(folder ${MISSPELT} DIRECTORY)
foreach(member lan_mtu lan_mtuu)
  file(WRITE ${WORK}/${member}.c "#include \"devcfg.h\"\n"
    "int main(void)\n{\n    struct devcfg cfg = {0};\n"
    "    return devcfg_load(&cfg, \"x.conf\", NULL, 0) ? (int)cfg.network.${member} : 1;\n}\n")
endforeach()
foreach(compiler IN LISTS CC)
  must_compile(${compiler} ${WORK}/lan_mtu.c -std=c99 -I${folder})
  execute_process(COMMAND ${compiler} ${flags} -std=c99 -I${folder} ${WORK}/lan_mtuu.c
    RESULT_VARIABLE status ERROR_VARIABLE err)
  if(status EQUAL 0 OR NOT err MATCHES "lan_mtuu")
    message(FATAL_ERROR "${compiler}: cfg.network.lan_mtuu compiled (status ${status}): ${err}")
  endif()
endforeach()
message(STATUS "the headers compile clean with ${CC} and ${CXX}; a misspelt member does not")
