/* SPDX-License-Identifier: MIT */
/* One relocated read-only pointer, linked into each shared library.
 *
 * The libraries link without the C start files (they have no constructors,
 * and the start files cost 800 bytes on MIPS), and then hold nothing that
 * -z relro would protect on MIPS, whose GOT stays writable: the linker
 * writes no PT_GNU_RELRO segment, and hardening checks such as lintian's
 * take the library for one built without it. This pointer gives the
 * segment something to cover (BRELCONFIG_RELRO_SEGMENT, in
 * cmake/runtime_free.cmake, says where it is left out). */
static const void *const relro_anchor __attribute__((used)) = &relro_anchor;
