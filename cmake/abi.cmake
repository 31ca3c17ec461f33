# The exported ABI of libbrelconfig.so.0 against a committed libabigail
# baseline, one per target processor. Any difference fails the abi_baseline
# test; when a change is intended, rewrite the baseline with
#   cmake --build --preset native --target abi-baseline
# (and likewise for each cross preset) and commit it.
find_program(BRELCONFIG_ABIDW abidw)
find_program(BRELCONFIG_ABIDIFF abidiff)
if(NOT BRELCONFIG_ABIDW OR NOT BRELCONFIG_ABIDIFF)
  message(FATAL_ERROR "abidw and abidiff are needed for the ABI check (Debian: abigail-tools); "
                      "configure with -DBRELCONFIG_ABI_CHECK=OFF to build without it")
endif()

set(BRELCONFIG_ABI_BASELINE
    ${PROJECT_SOURCE_DIR}/abi/libbrelconfig.so.0.${CMAKE_SYSTEM_PROCESSOR}.abi)
set(abi_headers ${PROJECT_SOURCE_DIR}/include)

add_custom_target(abi-baseline
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_SOURCE_DIR}/abi
  COMMAND ${BRELCONFIG_ABIDW} --no-corpus-path --no-comp-dir-path --no-show-locs
          --drop-undefined-syms --type-id-style hash
          --headers-dir ${abi_headers} --drop-private-types
          --out-file ${BRELCONFIG_ABI_BASELINE} $<TARGET_FILE:brelconfig>
  DEPENDS brelconfig
  COMMENT "Writing ${BRELCONFIG_ABI_BASELINE}"
  VERBATIM)

add_test(NAME abi_baseline
  COMMAND ${BRELCONFIG_ABIDIFF} --headers-dir2 ${abi_headers} --drop-private-types
          ${BRELCONFIG_ABI_BASELINE} $<TARGET_FILE:brelconfig>)
