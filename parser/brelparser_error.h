/* SPDX-License-Identifier: MIT */
/*
 * Diagnostics of this tree's libbrelparser.so, beyond the three calls of
 * the parser interface: why the last brelparser_opencfg on this thread
 * failed, and where. For tools; libbrelconfig never calls it, and a
 * platform's parser need not have it.
 *
 * This parser also keeps every text of every entry valid until
 * brelparser_closecfg, so a tool may hold pointers across brelparser_getcfg
 * calls.
 */
#ifndef BRELPARSER_ERROR_H
#define BRELPARSER_ERROR_H

#include "brelparser.h"

#ifdef __cplusplus
extern "C" {
#endif

struct brelparser_error {
    /* Static text saying what went wrong; NULL when the last open succeeded. */
    const char *message;
    /* errno of the failed system call (then message is "cannot read"), else 0. */
    int sys_errno;
    /* 1-based line of a syntax error, else 0. */
    unsigned long line;
};

/*
 * The outcome of the last brelparser_opencfg on the calling thread; valid
 * until that thread's next brelparser_opencfg. Before any open it reports
 * success.
 */
const struct brelparser_error *brelparser_errorcfg(void);

#ifdef __cplusplus
}
#endif

#endif /* BRELPARSER_ERROR_H */
