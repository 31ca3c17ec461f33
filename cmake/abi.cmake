# SPDX-License-Identifier: MIT
# The exported ABI of libbrelconfig.so.0 against a committed libabigail
# baseline, one per target processor. Any difference fails the abi_baseline
# test; when a change is intended, rewrite the baseline with
#   cmake --build --preset native --target abi-baseline
# (and likewise for each cross preset) and commit it.
# BRELCONFIG_ABIDW and BRELCONFIG_ABIDIFF: found by the tests' CMakeLists.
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
