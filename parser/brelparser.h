/* SPDX-License-Identifier: MIT */
/*
 * The parser interface that libbrelconfig drives: three calls that stream
 * the entries of one configuration file. On a device the platform supplies
 * libbrelparser.so; this tree builds its own behind the same declarations.
 *
 * Order of use: brelparser_opencfg; if it returned non-zero, brelparser_getcfg
 * until it returns NULL; then brelparser_closecfg exactly once.
 */
#ifndef BRELPARSER_H
#define BRELPARSER_H

#ifdef __cplusplus
extern "C" {
#endif

/*
 * One entry of the file. Owned by the parser: it may be reused by the next
 * brelparser_getcfg call and is released by brelparser_closecfg, so callers
 * copy what they keep. Only the first three members are part of the
 * interface; a parser may append members after them.
 */
struct brelparser_entry {
    const char *section; /* never NULL; "" for entries before any header */
    const char *key;     /* never NULL */
    const char *value;   /* NULL when the entry was written without a value */
    unsigned long line;  /* this parser's own addition: 1-based line number */
};

/* Begins a parse of the file at path: non-zero on success, 0 when no parse began. */
int brelparser_opencfg(const char *path);

/* Next entry of the current parse, or NULL when it has no further entries. */
struct brelparser_entry *brelparser_getcfg(void);

/* Ends the current parse and releases its entries. */
int brelparser_closecfg(void);

#ifdef __cplusplus
}
#endif

#endif /* BRELPARSER_H */
