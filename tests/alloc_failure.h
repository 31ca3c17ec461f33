// SPDX-License-Identifier: MIT
// Allocation failure on demand for our own objects, linked with
// --wrap=malloc,--wrap=strdup,--wrap=realloc,--wrap=free: fail the n-th
// allocation and track what the code under test still holds.
#ifndef BRELCONFIG_TESTS_ALLOC_FAILURE_H
#define BRELCONFIG_TESTS_ALLOC_FAILURE_H

namespace alloc_failure {

// From now on, count allocations and fail the one numbered fail_at
// (0-based; negative fails none).
void arm(long fail_at);
void disarm();

bool failed();        // whether the armed allocation was failed
long held();          // allocations made while armed and not yet freed

} // namespace alloc_failure

#endif
