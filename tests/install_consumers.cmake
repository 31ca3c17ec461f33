# Installs the build into a scratch prefix, moves the prefix elsewhere, and
# builds two consumers outside this tree against the moved copy: a C program
# through pkg-config and a C++ program through find_package. Both must run
# and read the example file.
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/staged
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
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

# As for any library in a prefix the loader does not search: libbrelconfig
# names libbrelparser.so, which the loader must find too.
function(run_consumer program expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${libdir} ${program} ${EXAMPLE}
    RESULT_VARIABLE status OUTPUT_VARIABLE out)
  if(NOT status EQUAL 0 OR NOT out STREQUAL "${expected}")
    message(FATAL_ERROR "${program} gave status ${status} and output '${out}'")
  endif()
  message(STATUS "${program}: ${out}")
endfunction()
set(expected "Living Room 1500\n")
set(libdir ${prefix}/${LIBDIR})

# C, through pkg-config.
file(COPY ${SOURCE}/tests/consumers/c DESTINATION ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${libdir}/pkgconfig
          pkg-config --cflags --libs brelconfig
  RESULT_VARIABLE status OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pkg-config does not find brelconfig in ${libdir}/pkgconfig")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
execute_process(
  COMMAND ${CC} -std=c99 -Wall -Werror ${WORK}/c/main.c ${flags} -o ${WORK}/c/consumer
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the pkg-config consumer does not build with: ${flags}")
endif()
run_consumer(${WORK}/c/consumer "${expected}")

# C++, through find_package and the wrapper.
file(COPY ${SOURCE}/tests/consumers/cxx DESTINATION ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${WORK}/cxx -B ${WORK}/cxx/build -G ${GENERATOR}
          -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix}
  RESULT_VARIABLE status OUTPUT_QUIET)
if(status EQUAL 0)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/cxx/build
    RESULT_VARIABLE status OUTPUT_QUIET)
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the find_package consumer does not configure or build")
endif()
run_consumer(${WORK}/cxx/build/consumer "${expected}")
