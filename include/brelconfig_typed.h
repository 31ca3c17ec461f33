/* SPDX-License-Identifier: MIT */
/*
 * brelconfig_typed.h: the reads that headers from `brelconfig gen-c` call.
 *
 * `brelconfig gen-c SCHEMA NAME > NAME.h` turns a schema into a struct with
 * a typed member for each key, and NAME_load, NAME_load_PATTERN and
 * NAME_free to fill and release it (brelconfig(1)). A program includes
 * NAME.h and calls those; NAME.h reads through the functions here, which
 * judge each value with brelconfig_types.h and say what is wrong in the
 * words of `brelconfig check --schema`:
 *
 *     FILE: key "K" in section "S": "V" is not TYPE (SCHEMA:LINE)
 *     FILE: section "S": required key "K" is missing (SCHEMA:LINE)
 *     FILE: section "S" is not one of the [PATTERN] sections (SCHEMA)
 *     FILE: does not load: REASON      (": REASON" when errno tells one)
 *
 * check puts the file's line after FILE; the library tells no lines, so
 * these do not. Names and values are escaped and cut as check shows them.
 *
 * A reader walks one file: config_typed_open (a new handle) or
 * config_typed_begin (the handle a struct holds), config_typed_section or
 * config_typed_pattern, one read per key, then config_typed_finish or
 * config_typed_end. The first failure is written to why, as snprintf
 * writes (at most why_size - 1 bytes and a NUL; nothing when why_size is
 * 0), and every later call does nothing and returns 0.
 *
 * Every function is static inline over the seven calls of brelconfig.h:
 * nothing here is exported by libbrelconfig, and a program that uses it
 * runs with any libbrelconfig.so.0. Needs C99 (or C++), as
 * brelconfig_types.h does.
 */
#ifndef BRELCONFIG_TYPED_H
#define BRELCONFIG_TYPED_H

#include "brelconfig.h"
#include "brelconfig_strict.h"
#include "brelconfig_types.h"

#include <errno.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The file that a loaded struct's texts belong to; all NULL when none. */
typedef struct config_typed_file {
    config_t *handle;
    char *path; /* a copy of the path loaded, for messages */
} config_typed_file;

/* One key of a schema section. */
typedef struct config_typed_key {
    const char *key;
    size_t type;              /* its root in the schema's types */
    const char *default_text; /* NULL: none */
    int required;
    unsigned long line; /* in the schema; 0: not known */
} config_typed_key;

/* The schema: its types, its name as messages show it, and its sections
   in its order (a name with '*' is a pattern), from which a pattern's
   reader finds the section that governs a name; NULL and 0 for a schema
   without patterns. */
typedef struct config_typed_schema {
    const config_type *types;
    const char *shown;
    const char *const *sections;
    size_t section_count;
} config_typed_schema;

typedef struct config_typed_reader {
    const config_typed_schema *schema;
    const config_typed_file *file;
    const char *section;
    const config_typed_key *missing; /* the section's first required key missing */
    char *why;
    size_t why_size;
    int failed;
} config_typed_reader;

/* Helpers of the functions below; not for callers. */

enum {
    /* Bytes of a name or value, as written, that a message shows at most,
       as the tool's messages do. */
    config_typed_impl_most = 256
};

static inline void config_typed_impl_put(config_type_impl_text *text, const char *part)
{
    config_type_impl_put(text, part, strlen(part));
}

/* Bytes of the UTF-8 character that starts text (of size bytes), when it
   is valid and not a C1 control; else 0. */
static inline size_t config_typed_impl_utf8(const unsigned char *text, size_t size)
{
    const unsigned char lead = text[0];
    unsigned char low = 0x80;  /* the second byte's range, against overlong */
    unsigned char high = 0xbf; /* forms, surrogates and beyond U+10FFFF */
    size_t length;
    size_t i;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        low = lead == 0xc2 ? 0xa0 : 0x80; /* U+0080..U+009F: C1 controls */
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    if (size < length || text[1] < low || text[1] > high) {
        return 0;
    }
    for (i = 2; i < length; ++i) {
        if (text[i] < 0x80 || text[i] > 0xbf) {
            return 0;
        }
    }
    return length;
}

/* Puts size bytes of text as the tool's messages show a name or value: a
   control byte, a byte outside valid UTF-8 and a C1 control as \xHH (tab,
   line feed and carriage return as \t, \n, \r, a backslash as \\); after
   256 bytes so written, "[N more bytes]" for the rest. A text of
   config_type_describe_to is shown a piece at a time, as the tool does. */
static inline void config_typed_impl_shown(void *context, const char *text, size_t size)
{
    static const char hex[] = "0123456789abcdef";
    config_type_impl_text *out = (config_type_impl_text *)context;
    size_t used = 0;
    size_t at = 0;
    while (at < size) {
        const unsigned char c = (unsigned char)text[at];
        char escape[4];
        const char *piece = escape;
        size_t width = 4;
        size_t taken = 1;
        size_t length;
        escape[0] = '\\';
        escape[1] = 'x';
        escape[2] = hex[c >> 4];
        escape[3] = hex[c & 0xf];
        if (c == '\\' || c == '\t' || c == '\n' || c == '\r') {
            escape[1] = c == '\\' ? '\\' : c == '\t' ? 't' : c == '\n' ? 'n' : 'r';
            width = 2;
        } else if (c >= 0x20 && c < 0x7f) {
            piece = text + at;
            width = 1;
        } else if (c >= 0x80 && (length = config_typed_impl_utf8((const unsigned char *)text + at,
                                                                 size - at)) != 0) {
            piece = text + at;
            width = length;
            taken = length;
        }
        if (used + width > config_typed_impl_most) {
            char mark[48];
            snprintf(mark, sizeof mark, "[%lu more byte%s]", (unsigned long)(size - at),
                     size - at == 1 ? "" : "s");
            config_typed_impl_put(out, mark);
            return;
        }
        config_type_impl_put(out, piece, width);
        used += width;
        at += taken;
    }
}

/* Puts "TEXT" as messages quote a name or value. */
static inline void config_typed_impl_quoted(config_type_impl_text *out, const char *text)
{
    config_typed_impl_put(out, "\"");
    config_typed_impl_shown(out, text, strlen(text));
    config_typed_impl_put(out, "\"");
}

/* Starts the reader's first failure: into out, "FILE: " when there is a
   file. 0 when the reader has failed already, which says it all. */
static inline int config_typed_impl_fail(config_typed_reader *r, config_type_impl_text *out)
{
    if (r->failed) {
        return 0;
    }
    r->failed = 1;
    out->out = r->why;
    out->size = r->why_size;
    out->length = 0;
    if (r->file != NULL && r->file->path != NULL) {
        config_typed_impl_shown(out, r->file->path, strlen(r->file->path));
        config_typed_impl_put(out, ": ");
    }
    return 1;
}

/* The NUL after a message, where snprintf would write it. */
static inline void config_typed_impl_terminate(config_type_impl_text *out)
{
    if (out->size != 0) {
        out->out[out->length < out->size ? out->length : out->size - 1] = '\0';
    }
}

/* Ends a message: " (SCHEMA:LINE)" (line 0: " (SCHEMA)"), and its NUL. */
static inline void config_typed_impl_end(const config_typed_reader *r, config_type_impl_text *out,
                                         unsigned long line)
{
    char number[24];
    config_typed_impl_put(out, " (");
    config_typed_impl_put(out, r->schema->shown);
    if (line != 0) {
        snprintf(number, sizeof number, ":%lu", line);
        config_typed_impl_put(out, number);
    }
    config_typed_impl_put(out, ")");
    config_typed_impl_terminate(out);
}

/* A failure that names no schema line: what, after "FILE: ". */
static inline void config_typed_impl_fail_with(config_typed_reader *r, const char *what)
{
    config_type_impl_text out;
    if (config_typed_impl_fail(r, &out)) {
        config_typed_impl_put(&out, what);
        config_typed_impl_terminate(&out);
    }
}

/* Whether name matches pattern, in which '*' stands for any run of bytes;
   greedy with one point to go back to, as the tool matches. */
static inline int config_typed_impl_matches(const char *pattern, const char *name)
{
    const char *star = NULL;
    const char *resume = name;
    while (*name != '\0') {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern != '\0' && *pattern == *name) {
            ++pattern;
            ++name;
        } else if (star != NULL) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return 0;
        }
    }
    while (*pattern == '*') {
        ++pattern;
    }
    return *pattern == '\0';
}

/* The text of key in the reader's section: the file's, else the default,
   judged by its type; NULL when there is none or it fails (the reader has
   failed then). */
static inline const char *config_typed_impl_value(config_typed_reader *r,
                                                  const config_typed_key *key)
{
    config_type_impl_text out;
    const char *text = NULL;
    if (r->failed) {
        return NULL;
    }
    if (config_getstr(r->file->handle, r->section, key->key, &text) == 0) {
        text = key->default_text;
        if (text == NULL && key->required && r->missing == NULL) {
            r->missing = key; /* said after the section's values, as check says it */
        }
        if (text == NULL) {
            return NULL;
        }
    }
    if (!config_type_accepts(r->schema->types, key->type, text)) {
        if (config_typed_impl_fail(r, &out)) {
            config_typed_impl_put(&out, "key ");
            config_typed_impl_quoted(&out, key->key);
            config_typed_impl_put(&out, " in section ");
            config_typed_impl_quoted(&out, r->section);
            config_typed_impl_put(&out, ": ");
            config_typed_impl_quoted(&out, text);
            config_typed_impl_put(&out, " is not ");
            config_type_describe_to(r->schema->types, key->type, config_typed_impl_shown, &out);
            config_typed_impl_end(r, &out, key->line);
        }
        return NULL;
    }
    return text;
}

/* Says the section's first required key that is missing, once its values
   have passed. */
static inline void config_typed_impl_flush(config_typed_reader *r)
{
    config_type_impl_text out;
    const config_typed_key *key = r->missing;
    r->missing = NULL;
    if (key != NULL && config_typed_impl_fail(r, &out)) {
        config_typed_impl_put(&out, "section ");
        config_typed_impl_quoted(&out, r->section);
        config_typed_impl_put(&out, ": required key ");
        config_typed_impl_quoted(&out, key->key);
        config_typed_impl_put(&out, " is missing");
        config_typed_impl_end(r, &out, key->line);
    }
}

static inline void config_typed_impl_start(config_typed_reader *r,
                                           const config_typed_schema *schema,
                                           const config_typed_file *file, char *why,
                                           size_t why_size)
{
    r->schema = schema;
    r->file = file;
    r->section = "";
    r->missing = NULL;
    r->why = why;
    r->why_size = why_size;
    r->failed = 0;
}

/* Releases what a loaded struct holds, and leaves file all NULL. */
static inline void config_typed_close(config_typed_file *file)
{
    config_close(file->handle);
    free(file->path);
    file->handle = NULL;
    file->path = NULL;
}

/*
 * Starts a reader on the file at path, opened into file (all NULL before):
 * 1, else 0 with why said ("FILE: does not load"). file is the reader's
 * until config_typed_finish.
 */
static inline int config_typed_open(config_typed_reader *r, const config_typed_schema *schema,
                                    const char *path, config_typed_file *file, char *why,
                                    size_t why_size)
{
    config_type_impl_text out;
    size_t size;
    int load_errno;
    config_typed_impl_start(r, schema, NULL, why, why_size);
    if (path == NULL) {
        config_typed_impl_fail_with(r, "no file named");
        return 0;
    }
    size = strlen(path) + 1;
    file->path = (char *)malloc(size);
    if (file->path == NULL) {
        if (config_typed_impl_fail(r, &out)) {
            config_typed_impl_shown(&out, path, size - 1);
            config_typed_impl_put(&out, ": ");
            config_typed_impl_put(&out, strerror(ENOMEM));
            config_typed_impl_terminate(&out);
        }
        return 0;
    }
    memcpy(file->path, path, size);
    r->file = file;
    errno = 0;
    file->handle = config_open(path);
    load_errno = errno;
    if (file->handle == NULL) {
        if (config_typed_impl_fail(r, &out)) {
            config_typed_impl_put(&out, "does not load");
            if (load_errno != 0) {
                config_typed_impl_put(&out, ": ");
                config_typed_impl_put(&out, strerror(load_errno));
            }
            config_typed_impl_terminate(&out);
        }
        config_typed_close(file);
        return 0;
    }
    return 1;
}

/*
 * Starts a reader on the file that a loaded struct holds; it fails ("no
 * configuration is loaded") when file is NULL or holds none.
 */
static inline void config_typed_begin(config_typed_reader *r, const config_typed_schema *schema,
                                      const config_typed_file *file, char *why, size_t why_size)
{
    config_typed_impl_start(r, schema, file, why, why_size);
    if (file == NULL || file->handle == NULL) {
        r->file = NULL;
        config_typed_impl_fail_with(r, "no configuration is loaded");
    }
}

/* The section whose keys the reads that follow read. */
static inline void config_typed_section(config_typed_reader *r, const char *section)
{
    config_typed_impl_flush(r);
    r->section = section;
}

/*
 * The section, named by the caller, whose keys the reads that follow read
 * as a section of the pattern at index pattern of the schema's sections:
 * the reader fails unless that pattern governs it, as check finds the one
 * that does (the section of the same name, else the first pattern that
 * matches).
 */
static inline void config_typed_pattern(config_typed_reader *r, const char *section, size_t pattern)
{
    const char *const *sections = r->schema->sections;
    config_type_impl_text out;
    size_t i;
    int governs;
    config_typed_impl_flush(r);
    if (r->failed) {
        return;
    }
    if (section == NULL) {
        config_typed_impl_fail_with(r, "no section named");
        return;
    }
    governs = config_typed_impl_matches(sections[pattern], section);
    for (i = 0; governs && i < r->schema->section_count; ++i) {
        if (strchr(sections[i], '*') == NULL) {
            governs = strcmp(sections[i], section) != 0;
        } else if (i < pattern) {
            governs = !config_typed_impl_matches(sections[i], section);
        }
    }
    if (!governs) {
        if (config_typed_impl_fail(r, &out)) {
            config_typed_impl_put(&out, "section ");
            config_typed_impl_quoted(&out, section);
            config_typed_impl_put(&out, " is not one of the [");
            config_typed_impl_shown(&out, sections[pattern], strlen(sections[pattern]));
            config_typed_impl_put(&out, "] sections");
            config_typed_impl_end(r, &out, 0);
        }
        return;
    }
    r->section = section;
}

/*
 * The reads: each reads key in the reader's section, the file's value or
 * else the key's default, judged by the key's type, and returns 1 with
 * *value set, or 0 when there is none or the reader fails (a value not of
 * its type; a required key missing, said once the section's values have
 * passed, as check orders them).
 */

/* A text type: the text itself, the file's or the schema's. */
static inline int config_typed_text(config_typed_reader *r, const config_typed_key *key,
                                    const char **value)
{
    const char *text = config_typed_impl_value(r, key);
    if (text == NULL) {
        return 0;
    }
    *value = text;
    return 1;
}

/* int, uint, range and port: as config_strict_readint reads ("080" 80). */
static inline int config_typed_int(config_typed_reader *r, const config_typed_key *key,
                                   int32_t *value)
{
    const char *text = config_typed_impl_value(r, key);
    return text != NULL && config_strict_readint(text, value) == CONFIG_READ_OK;
}

/* float: as config_strict_readflt reads. */
static inline int config_typed_float(config_typed_reader *r, const config_typed_key *key,
                                     float *value)
{
    const char *text = config_typed_impl_value(r, key);
    return text != NULL && config_strict_readflt(text, value) == CONFIG_READ_OK;
}

/* bool: true for 1, yes, on and true. */
static inline int config_typed_bool(config_typed_reader *r, const config_typed_key *key,
                                    bool *value)
{
    const char *text = config_typed_impl_value(r, key);
    if (text == NULL) {
        return 0;
    }
    *value = config_type_truth(text) == 1;
    return 1;
}

/* one-of: the place of the value among the words, from 0; *value is 0
   when the result is 0. */
static inline int config_typed_word(config_typed_reader *r, const config_typed_key *key, int *value)
{
    const char *text = config_typed_impl_value(r, key);
    const config_type *type = &r->schema->types[key->type];
    size_t from = 0;
    size_t size;
    const char *word;
    size_t word_size;
    int place = 0;
    *value = 0;
    if (text == NULL) {
        return 0;
    }
    size = strlen(text);
    while (config_type_impl_word(type->words, type->words_size, &from, &word, &word_size)) {
        if (word_size == size && memcmp(word, text, size) == 0) {
            *value = place;
            return 1;
        }
        ++place;
    }
    return 0;
}

/*
 * Ends a reader of config_typed_begin: 1 when nothing failed (why is then
 * ""), else 0.
 */
static inline int config_typed_end(config_typed_reader *r)
{
    config_typed_impl_flush(r);
    if (!r->failed && r->why_size != 0) {
        r->why[0] = '\0';
    }
    return !r->failed;
}

/*
 * Ends a reader of config_typed_open, whose file is next: 1 when nothing
 * failed, and then last (the file that the caller's struct held, all NULL
 * for none) is closed, since the caller takes next's texts in its place;
 * else 0, and then next is closed and last kept whole.
 */
static inline int config_typed_finish(config_typed_reader *r, config_typed_file *next,
                                      config_typed_file *last)
{
    config_typed_impl_flush(r);
    if (r->failed) {
        config_typed_close(next);
        return 0;
    }
    config_typed_close(last);
    return config_typed_end(r);
}

/* Fails a call before any reading, with what as why (NULL only with a
   why_size of 0, as everywhere here): 0. */
static inline int config_typed_refuse(char *why, size_t why_size, const char *what)
{
    if (why_size != 0) {
        snprintf(why, why_size, "%s", what);
    }
    return 0;
}

#ifdef __cplusplus
}
#endif

#endif /* BRELCONFIG_TYPED_H */
