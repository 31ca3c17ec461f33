/* SPDX-License-Identifier: MIT */
/*
 * brelconfig_typed.h: the loader that headers from `brelconfig gen-c` call.
 *
 * `brelconfig gen-c SCHEMA NAME > NAME.h` turns a schema into a struct with
 * a typed member for each key of each section, an array for each pattern
 * ([vlan*]) with an element for each of its sections in the file, and
 * NAME_load and NAME_free to fill and release it (brelconfig(1)). A program
 * includes NAME.h and calls those; NAME.h loads through the functions here,
 * which judge the file as `brelconfig check --schema` judges it, with
 * brelconfig_types.h, and say what is wrong in check's words:
 *
 *     FILE: key "K" in section "S": "V" is not TYPE (SCHEMA:LINE)
 *     FILE: section "S": required key "K" is missing (SCHEMA:LINE)
 *     FILE: section "S" is missing: required key "K" (SCHEMA:LINE)
 *     FILE: does not load: REASON      (": REASON" when errno tells one)
 *     FILE: changed while it was read
 *
 * check puts the file's line after FILE; the library tells no lines, so
 * these do not. Names and values are escaped and cut as check shows them.
 *
 * One version of the file. The library answers lookups only, so the names
 * of the sections come from the parser library's three calls, which every
 * device has: config_typed_open holds the file open and hands both the
 * library and the parser /proc/self/fd/N, which opens the file it holds
 * whatever a writer renames over its path. The library's load says whether
 * that version loads (its rules: the parser's syntax, no key twice in a
 * section); the parser's stream of the same version gives the names, their
 * order and the values, which are copied, with the sections' arrays, into
 * one block that the struct owns. Only a writer that rewrites the file in
 * place, or a system without /proc, can make the two readings differ; a
 * key that then comes twice in a section is "changed while it was read".
 *
 * A load: config_typed_open (every failure is there), then for each
 * section config_typed_section, or for each element of a pattern's array
 * (config_typed_elements) config_typed_element, each followed by one read
 * per key, and config_typed_finish, which hands the block to the struct and
 * frees the last one. A failure is written to why as snprintf writes (at
 * most why_size - 1 bytes and a NUL; nothing when why_size is 0).
 *
 * A load, like config_open, must not run while another load runs in the
 * same process (brelconfig.h, "Threads").
 *
 * Every function is static inline over the seven calls of brelconfig.h and
 * the three of brelparser.h: nothing here is exported, and a program that
 * uses it runs with any libbrelconfig.so.0 and libbrelparser.so (link
 * both: -lbrelconfig -lbrelparser). Needs C99 (or C++), as
 * brelconfig_types.h does.
 */
#ifndef BRELCONFIG_TYPED_H
#define BRELCONFIG_TYPED_H

#include "brelconfig.h"
#include "brelconfig_strict.h"
#include "brelconfig_types.h"
#include "brelparser.h"

#include <errno.h>
#include <fcntl.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What a loaded struct's texts and arrays live in: one block, NULL when
   none. */
typedef struct config_typed_file {
    void *memory;
} config_typed_file;

/* One key of a schema section. */
typedef struct config_typed_key {
    const char *key;
    size_t type;              /* its root in the schema's types */
    const char *default_text; /* NULL: none */
    int required;
    unsigned long line; /* in the schema; 0: not known */
} config_typed_key;

/* One section of the schema. A pattern ('*' in its name) has an array of
   elements of element_size bytes; any other section has element_size 0. */
typedef struct config_typed_schema_section {
    const char *name;
    size_t first_key; /* its keys: a run of the schema's */
    size_t key_count;
    size_t element_size;
} config_typed_schema_section;

/* The schema: its types, its keys, its sections in its order (a file's
   section is governed by the one of its name, else by the first pattern
   that matches), and its name as messages show it. */
typedef struct config_typed_schema {
    const config_type *types;
    const config_typed_key *keys;
    const config_typed_schema_section *sections;
    size_t section_count;
    const char *shown;
} config_typed_schema;

/* The reader's records, in the block and beside it; not for callers. */

/* A stretch of the stream in one section that the schema governs. */
typedef struct config_typed_impl_stretch {
    size_t name;    /* in the block */
    size_t section; /* the schema's section that governs it */
    size_t leader;  /* the first stretch of its name */
    size_t group;
} config_typed_impl_stretch;

/* An entry of a key that the schema names. */
typedef struct config_typed_impl_entry {
    size_t stretch;
    size_t key;   /* in the schema's keys */
    size_t value; /* in the block */
} config_typed_impl_entry;

/* A section of the file, its stretches together, in check's order: ""
   first, then each by its first entry. */
typedef struct config_typed_impl_group {
    size_t name;
    size_t section;
    size_t slots; /* its first, one per key of its schema section */
    size_t bad;   /* its first entry whose value fails its type; SIZE_MAX: none */
} config_typed_impl_group;

/* Where a schema section's values are: a section's group (SIZE_MAX: the
   file lacks it); a pattern's elements, from first in the order, and its
   array in the block. */
typedef struct config_typed_impl_place {
    size_t group;
    size_t first;
    size_t count;
    size_t array;
} config_typed_impl_place;

typedef struct config_typed_reader {
    const config_typed_schema *schema;
    const char *path; /* as the caller named it, for messages */
    char *why;
    size_t why_size;
    char *block; /* the texts, then the arrays */
    size_t block_size;
    size_t block_capacity;
    config_typed_impl_stretch *stretches;
    size_t stretch_count;
    size_t stretch_capacity;
    config_typed_impl_entry *entries;
    size_t entry_count;
    size_t entry_capacity;
    /* From one allocation, once the stream has ended: */
    config_typed_impl_group *groups;
    size_t group_count;
    config_typed_impl_place *places; /* one per schema section */
    size_t *order;                   /* the groups of each pattern, in the file's order */
    size_t *slots;                   /* per group and key: 1 + the value's place, or 0 */
    /* The group that the reads read: */
    const size_t *slot; /* NULL: none, every key takes its default */
    size_t first_key;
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

/* Fails a call before any reading, with what as why (NULL only with a
   why_size of 0, as everywhere here): 0. */
static inline int config_typed_refuse(char *why, size_t why_size, const char *what)
{
    if (why_size != 0) {
        snprintf(why, why_size, "%s", what);
    }
    return 0;
}

/* Starts the reader's failure: into out, "FILE: ". */
static inline void config_typed_impl_fail(const config_typed_reader *r,
                                          config_type_impl_text *out)
{
    out->out = r->why;
    out->size = r->why_size;
    out->length = 0;
    config_typed_impl_shown(out, r->path, strlen(r->path));
    config_typed_impl_put(out, ": ");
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

/* A failure: "FILE: what", and ": REASON" for a system_errno. */
static inline void config_typed_impl_fail_with(const config_typed_reader *r, const char *what,
                                               int system_errno)
{
    config_type_impl_text out;
    config_typed_impl_fail(r, &out);
    config_typed_impl_put(&out, what);
    if (system_errno != 0) {
        config_typed_impl_put(&out, ": ");
        config_typed_impl_put(&out, strerror(system_errno));
    }
    config_typed_impl_terminate(&out);
}

/* A section's failure: "FILE: section "S"" and what follows. */
static inline void config_typed_impl_section_fail(const config_typed_reader *r,
                                                  config_type_impl_text *out, const char *section)
{
    config_typed_impl_fail(r, out);
    config_typed_impl_put(out, "section ");
    config_typed_impl_quoted(out, section);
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

/* items (of capacity items of size bytes) with room for count + 1: the
   same block, a larger one, or NULL when memory ran out (items stays). */
static inline void *config_typed_impl_room(void *items, size_t *capacity, size_t count,
                                           size_t size)
{
    size_t more;
    void *grown;
    if (count < *capacity) {
        return items;
    }
    more = *capacity < 16 ? 16 : *capacity;
    if (more > (SIZE_MAX - *capacity) / size) {
        return NULL;
    }
    more += *capacity;
    grown = realloc(items, more * size);
    if (grown != NULL) {
        *capacity = more;
    }
    return grown;
}

/* Copies text into the block: its place, or SIZE_MAX when memory ran out. */
static inline size_t config_typed_impl_keep(config_typed_reader *r, const char *text)
{
    const size_t size = strlen(text) + 1;
    const size_t at = r->block_size;
    if (size > SIZE_MAX - at) {
        return SIZE_MAX;
    }
    if (at + size > r->block_capacity) {
        size_t capacity = r->block_capacity < 256 ? 256 : r->block_capacity;
        char *grown;
        while (capacity < at + size) {
            capacity = capacity > SIZE_MAX / 2 ? at + size : capacity * 2;
        }
        grown = (char *)realloc(r->block, capacity);
        if (grown == NULL) {
            return SIZE_MAX;
        }
        r->block = grown;
        r->block_capacity = capacity;
    }
    memcpy(r->block + at, text, size);
    r->block_size = at + size;
    return at;
}

/* The schema's section that governs the file's section name, as check
   finds it; SIZE_MAX for none. */
static inline size_t config_typed_impl_governing(const config_typed_schema *schema,
                                                 const char *name)
{
    size_t pattern = SIZE_MAX;
    size_t i;
    for (i = 0; i < schema->section_count; ++i) {
        const config_typed_schema_section *s = &schema->sections[i];
        if (s->element_size == 0) {
            if (strcmp(s->name, name) == 0) {
                return i;
            }
        } else if (pattern == SIZE_MAX && config_typed_impl_matches(s->name, name)) {
            pattern = i;
        }
    }
    return pattern;
}

/* The schema's key of section named key; SIZE_MAX for none. */
static inline size_t config_typed_impl_key(const config_typed_schema *schema, size_t section,
                                           const char *key)
{
    const config_typed_schema_section *s = &schema->sections[section];
    size_t k;
    for (k = s->first_key; k < s->first_key + s->key_count; ++k) {
        if (strcmp(schema->keys[k].key, key) == 0) {
            return k;
        }
    }
    return SIZE_MAX;
}

/* Releases what a load holds besides its block. */
static inline void config_typed_impl_release(config_typed_reader *r)
{
    free(r->stretches);
    free(r->entries);
    free(r->groups);
    r->stretches = NULL;
    r->entries = NULL;
    r->groups = NULL;
}

/* Fails the load: its block released too. 0. */
static inline int config_typed_impl_abandon(config_typed_reader *r)
{
    config_typed_impl_release(r);
    free(r->block);
    r->block = NULL;
    return 0;
}

static inline int config_typed_impl_out_of_memory(config_typed_reader *r)
{
    config_typed_impl_fail_with(r, strerror(ENOMEM), 0);
    return config_typed_impl_abandon(r);
}

/*
 * Streams the file at path (one the library has just loaded) from the
 * parser: the stretches of the sections that the schema governs, and the
 * entries of the keys that it names, their texts in the block. 1; 0 when
 * memory ran out; -1 when no parse began.
 */
static inline int config_typed_impl_stream(config_typed_reader *r, const char *path)
{
    const struct brelparser_entry *entry;
    size_t current = SIZE_MAX; /* the current section's name, in the block */
    size_t governing = SIZE_MAX;
    int result = 1;
    if (brelparser_opencfg(path) == 0) {
        return -1;
    }
    while (result && (entry = brelparser_getcfg()) != NULL) {
        size_t key;
        void *room;
        if (current == SIZE_MAX || strcmp(entry->section, r->block + current) != 0) {
            if (current != SIZE_MAX && governing == SIZE_MAX) {
                r->block_size = current; /* an ungoverned section's name, no longer needed */
            }
            current = config_typed_impl_keep(r, entry->section);
            governing = current == SIZE_MAX
                            ? SIZE_MAX
                            : config_typed_impl_governing(r->schema, entry->section);
            room = config_typed_impl_room(r->stretches, &r->stretch_capacity, r->stretch_count,
                                          sizeof *r->stretches);
            if (current == SIZE_MAX || room == NULL) {
                result = 0;
                break;
            }
            r->stretches = (config_typed_impl_stretch *)room;
            if (governing != SIZE_MAX) {
                config_typed_impl_stretch *s = &r->stretches[r->stretch_count++];
                s->name = current;
                s->section = governing;
                s->leader = SIZE_MAX;
                s->group = SIZE_MAX;
            }
        }
        if (governing == SIZE_MAX ||
            (key = config_typed_impl_key(r->schema, governing, entry->key)) == SIZE_MAX) {
            continue; /* a warning for check, no failure */
        }
        room = config_typed_impl_room(r->entries, &r->entry_capacity, r->entry_count,
                                      sizeof *r->entries);
        if (room == NULL) {
            result = 0;
            break;
        }
        r->entries = (config_typed_impl_entry *)room;
        r->entries[r->entry_count].stretch = r->stretch_count - 1;
        r->entries[r->entry_count].key = key;
        r->entries[r->entry_count].value =
            config_typed_impl_keep(r, entry->value != NULL ? entry->value : "");
        result = r->entries[r->entry_count++].value != SIZE_MAX;
    }
    brelparser_closecfg();
    return result;
}

/* A stretch's name and place, which qsort orders (it takes no context). */
typedef struct config_typed_impl_named {
    const char *name;
    size_t stretch;
} config_typed_impl_named;

static inline int config_typed_impl_by_name(const void *a, const void *b)
{
    const config_typed_impl_named *x = (const config_typed_impl_named *)a;
    const config_typed_impl_named *y = (const config_typed_impl_named *)b;
    const int c = strcmp(x->name, y->name);
    return c != 0 ? c : (x->stretch > y->stretch) - (x->stretch < y->stretch);
}

/* Numbers the groups: the stretches of one name are one section of the
   file, "" first, then by its first stretch. 1, else 0 (memory). */
static inline int config_typed_impl_number_groups(config_typed_reader *r)
{
    const size_t count = r->stretch_count;
    config_typed_impl_named *named;
    size_t i;
    size_t next = 0;
    if (count == 0) {
        return 1;
    }
    if (count > SIZE_MAX / sizeof *named ||
        (named = (config_typed_impl_named *)malloc(count * sizeof *named)) == NULL) {
        return 0;
    }
    for (i = 0; i < count; ++i) {
        named[i].name = r->block + r->stretches[i].name;
        named[i].stretch = i;
    }
    qsort(named, count, sizeof *named, config_typed_impl_by_name);
    for (i = 0; i < count; ++i) {
        const size_t first = i != 0 && strcmp(named[i].name, named[i - 1].name) == 0
                                 ? r->stretches[named[i - 1].stretch].leader
                                 : named[i].stretch;
        r->stretches[named[i].stretch].leader = first;
    }
    /* The sorted names start with "", when the file has it. */
    if (named[0].name[0] == '\0') {
        r->stretches[named[0].stretch].group = next++;
    }
    free(named);
    for (i = 0; i < count; ++i) {
        config_typed_impl_stretch *s = &r->stretches[i];
        if (s->group == SIZE_MAX) {
            s->group = s->leader == i ? next++ : r->stretches[s->leader].group;
        }
    }
    r->group_count = next;
    return 1;
}

/* total + count * size, where total is the room that it adds up: 0 when
   that no longer fits a size_t. */
static inline int config_typed_impl_add(size_t *total, size_t count, size_t size)
{
    if (size != 0 && count > (SIZE_MAX - *total) / size) {
        return 0;
    }
    *total += count * size;
    return 1;
}

/* The groups, each schema section's place, the patterns' order and the
   slots, in one allocation; every entry in its slot. 1; 0 when memory ran
   out; -1 when a key came twice in a section. */
static inline int config_typed_impl_place_all(config_typed_reader *r)
{
    const config_typed_schema *schema = r->schema;
    size_t slot_count = 0;
    size_t size = 0;
    size_t i;
    size_t first = 0;
    for (i = 0; i < r->stretch_count; ++i) {
        const config_typed_impl_stretch *s = &r->stretches[i];
        if (s->leader == i && !config_typed_impl_add(&slot_count,
                                                     schema->sections[s->section].key_count, 1)) {
            return 0;
        }
    }
    if (!config_typed_impl_add(&size, r->group_count, sizeof *r->groups) ||
        !config_typed_impl_add(&size, schema->section_count, sizeof *r->places) ||
        !config_typed_impl_add(&size, r->group_count, sizeof *r->order) ||
        !config_typed_impl_add(&size, slot_count, sizeof *r->slots) ||
        (r->groups = (config_typed_impl_group *)calloc(1, size == 0 ? 1 : size)) == NULL) {
        return 0;
    }
    /* All of them size_t's: each follows the last unpadded. */
    r->places = (config_typed_impl_place *)(void *)(r->groups + r->group_count);
    r->order = (size_t *)(void *)(r->places + schema->section_count);
    r->slots = r->order + r->group_count;
    for (i = 0; i < schema->section_count; ++i) {
        r->places[i].group = SIZE_MAX;
    }
    slot_count = 0;
    for (i = 0; i < r->stretch_count; ++i) {
        const config_typed_impl_stretch *s = &r->stretches[i];
        if (s->leader == i) {
            config_typed_impl_group *g = &r->groups[s->group];
            g->name = s->name;
            g->section = s->section;
            g->slots = slot_count;
            g->bad = SIZE_MAX;
            slot_count += schema->sections[s->section].key_count;
            r->places[s->section].group = s->group;
            ++r->places[s->section].count;
        }
    }
    for (i = 0; i < schema->section_count; ++i) {
        r->places[i].first = first;
        first += schema->sections[i].element_size != 0 ? r->places[i].count : 0;
        r->places[i].count = 0;
    }
    for (i = 0; i < r->group_count; ++i) {
        config_typed_impl_place *p = &r->places[r->groups[i].section];
        if (schema->sections[r->groups[i].section].element_size != 0) {
            r->order[p->first + p->count++] = i;
        }
    }
    for (i = 0; i < r->entry_count; ++i) {
        const config_typed_impl_entry *e = &r->entries[i];
        const config_typed_impl_group *g = &r->groups[r->stretches[e->stretch].group];
        size_t *slot = &r->slots[g->slots + e->key - schema->sections[g->section].first_key];
        if (*slot != 0) {
            return -1; /* the library refused that: a second version */
        }
        *slot = e->value + 1;
    }
    return 1;
}

/* Judges the file as check does, in check's order: each section of the
   file, its values in the file's order, then its required keys that it
   lacks; then each section that the file lacks and that has a required
   key. 1 when it passes, else 0 with why said. */
static inline int config_typed_impl_judge(config_typed_reader *r)
{
    const config_typed_schema *schema = r->schema;
    config_type_impl_text out;
    size_t i;
    size_t k;
    for (i = 0; i < r->entry_count; ++i) {
        const config_typed_impl_entry *e = &r->entries[i];
        config_typed_impl_group *g = &r->groups[r->stretches[e->stretch].group];
        if (g->bad == SIZE_MAX &&
            !config_type_accepts(schema->types, schema->keys[e->key].type, r->block + e->value)) {
            g->bad = i;
        }
    }
    for (i = 0; i < r->group_count; ++i) {
        const config_typed_impl_group *g = &r->groups[i];
        const config_typed_schema_section *s = &schema->sections[g->section];
        const char *section = r->block + g->name;
        if (g->bad != SIZE_MAX) {
            const config_typed_impl_entry *e = &r->entries[g->bad];
            const config_typed_key *key = &schema->keys[e->key];
            config_typed_impl_fail(r, &out);
            config_typed_impl_put(&out, "key ");
            config_typed_impl_quoted(&out, key->key);
            config_typed_impl_put(&out, " in section ");
            config_typed_impl_quoted(&out, section);
            config_typed_impl_put(&out, ": ");
            config_typed_impl_quoted(&out, r->block + e->value);
            config_typed_impl_put(&out, " is not ");
            config_type_describe_to(schema->types, key->type, config_typed_impl_shown, &out);
            config_typed_impl_end(r, &out, key->line);
            return 0;
        }
        for (k = 0; k < s->key_count; ++k) {
            const config_typed_key *key = &schema->keys[s->first_key + k];
            if (key->required && r->slots[g->slots + k] == 0) {
                config_typed_impl_section_fail(r, &out, section);
                config_typed_impl_put(&out, ": required key ");
                config_typed_impl_quoted(&out, key->key);
                config_typed_impl_put(&out, " is missing");
                config_typed_impl_end(r, &out, key->line);
                return 0;
            }
        }
    }
    for (i = 0; i < schema->section_count; ++i) {
        const config_typed_schema_section *s = &schema->sections[i];
        if (s->element_size != 0 || r->places[i].group != SIZE_MAX) {
            continue; /* a pattern asks nothing of a file without its sections */
        }
        for (k = s->first_key; k < s->first_key + s->key_count; ++k) {
            if (schema->keys[k].required) {
                config_typed_impl_section_fail(r, &out, s->name);
                config_typed_impl_put(&out, " is missing: required key ");
                config_typed_impl_quoted(&out, schema->keys[k].key);
                config_typed_impl_put(&out, "");
                config_typed_impl_end(r, &out, schema->keys[k].line);
                return 0;
            }
        }
    }
    return 1;
}

/* The patterns' arrays, zeroed, after the texts in the block. 1, else 0
   (memory). */
static inline int config_typed_impl_arrays(config_typed_reader *r)
{
    /* Room for any member at the arrays' start, the block being malloc's. */
    const size_t align = 16;
    size_t size = r->block_size;
    size_t i;
    char *grown;
    if (size > SIZE_MAX - align) {
        return 0;
    }
    size = (size + align - 1) / align * align;
    for (i = 0; i < r->schema->section_count; ++i) {
        r->places[i].array = size;
        if (!config_typed_impl_add(&size, r->places[i].count,
                                   r->schema->sections[i].element_size)) {
            return 0;
        }
    }
    grown = (char *)realloc(r->block, size == 0 ? 1 : size);
    if (grown == NULL) {
        return 0;
    }
    memset(grown + r->block_size, 0, size - r->block_size);
    r->block = grown;
    r->block_size = size;
    r->block_capacity = size;
    return 1;
}

/* Releases what a loaded struct holds, and leaves file all NULL. */
static inline void config_typed_close(config_typed_file *file)
{
    free(file->memory);
    file->memory = NULL;
}

/*
 * Loads and judges one version of the file at path for the schema: 1,
 * with the reader ready for the reads; else 0 with why said and nothing
 * held.
 */
static inline int config_typed_open(config_typed_reader *r, const config_typed_schema *schema,
                                    const char *path, char *why, size_t why_size)
{
    /* O_PATH opens nothing for reading; the flags after it keep a kernel
       that predates it from blocking on a FIFO or taking a tty. */
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY;
    char held[32];
    const char *reading = held;
    config_t *handle;
    int fd;
    int streamed;
    int system_errno;
    memset(r, 0, sizeof *r);
    r->schema = schema;
    r->path = path;
    r->why = why;
    r->why_size = why_size;
    if (path == NULL) {
        r->path = "";
        config_typed_refuse(why, why_size, "no file named");
        return 0;
    }
#ifdef O_PATH
    flags |= O_PATH;
#endif
#ifdef O_CLOEXEC
    flags |= O_CLOEXEC;
#endif
    fd = open(path, flags);
    if (fd < 0) {
        config_typed_impl_fail_with(r, "does not load", errno);
        return 0;
    }
#ifndef O_CLOEXEC
    fcntl(fd, F_SETFD, FD_CLOEXEC);
#endif
    snprintf(held, sizeof held, "/proc/self/fd/%d", fd);
    if (access(held, F_OK) != 0) {
        reading = path; /* no /proc: each reading opens the path anew */
    }
    errno = 0;
    handle = config_open(reading);
    system_errno = errno;
    if (handle == NULL) {
        close(fd);
        config_typed_impl_fail_with(r, "does not load", system_errno);
        return 0;
    }
    config_close(handle);
    streamed = config_typed_impl_stream(r, reading);
    close(fd);
    if (streamed == 1) {
        streamed = config_typed_impl_number_groups(r) ? config_typed_impl_place_all(r) : 0;
    }
    if (streamed == 0) {
        return config_typed_impl_out_of_memory(r);
    }
    if (streamed < 0) {
        config_typed_impl_fail_with(r, "changed while it was read", 0);
        return config_typed_impl_abandon(r);
    }
    if (!config_typed_impl_judge(r)) {
        return config_typed_impl_abandon(r);
    }
    if (!config_typed_impl_arrays(r)) {
        return config_typed_impl_out_of_memory(r);
    }
    free(r->stretches);
    free(r->entries);
    r->stretches = NULL;
    r->entries = NULL;
    return 1;
}

/* The section (the schema's, by index, not a pattern) whose keys the reads
   that follow read: the file's, or none. */
static inline void config_typed_section(config_typed_reader *r, size_t section)
{
    const size_t group = r->places[section].group;
    r->slot = group == SIZE_MAX ? NULL : r->slots + r->groups[group].slots;
    r->first_key = r->schema->sections[section].first_key;
}

/* The array of the pattern (the schema's section by index), of *count
   elements, zeroed; NULL when the file has none of its sections. */
static inline void *config_typed_elements(config_typed_reader *r, size_t pattern, size_t *count)
{
    *count = r->places[pattern].count;
    return *count == 0 ? NULL : r->block + r->places[pattern].array;
}

/* The element of the pattern whose keys the reads that follow read, and
   its section's name into *name. */
static inline void config_typed_element(config_typed_reader *r, size_t pattern, size_t element,
                                        const char **name)
{
    const config_typed_impl_group *g = &r->groups[r->order[r->places[pattern].first + element]];
    *name = r->block + g->name;
    r->slot = r->slots + g->slots;
    r->first_key = r->schema->sections[pattern].first_key;
}

/* The text of key in the section being read: the file's, else its
   default; NULL when there is neither. It has passed its type. */
static inline const char *config_typed_impl_value(const config_typed_reader *r,
                                                  const config_typed_key *key)
{
    const size_t at =
        r->slot == NULL ? 0 : r->slot[(size_t)(key - r->schema->keys) - r->first_key];
    return at != 0 ? r->block + at - 1 : key->default_text;
}

/*
 * The reads: each reads key in the section being read, the file's value or
 * else the key's default, and returns 1 with *value set, or 0 when there is
 * neither (then *value stays as it was, but for a word).
 */

/* A text type: the text itself, the file's or the schema's. */
static inline int config_typed_text(const config_typed_reader *r, const config_typed_key *key,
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
static inline int config_typed_int(const config_typed_reader *r, const config_typed_key *key,
                                   int32_t *value)
{
    const char *text = config_typed_impl_value(r, key);
    return text != NULL && config_strict_readint(text, value) == CONFIG_READ_OK;
}

/* float: as config_strict_readflt reads. */
static inline int config_typed_float(const config_typed_reader *r, const config_typed_key *key,
                                     float *value)
{
    const char *text = config_typed_impl_value(r, key);
    return text != NULL && config_strict_readflt(text, value) == CONFIG_READ_OK;
}

/* bool: true for 1, yes, on and true. */
static inline int config_typed_bool(const config_typed_reader *r, const config_typed_key *key,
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
static inline int config_typed_word(const config_typed_reader *r, const config_typed_key *key,
                                    int *value)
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
 * Ends a load that config_typed_open began: next (the struct being filled)
 * takes the block, and last (the struct's, all NULL for none) is
 * released, since the caller takes next in its place. why is "".
 */
static inline void config_typed_finish(config_typed_reader *r, config_typed_file *next,
                                       config_typed_file *last)
{
    config_typed_impl_release(r);
    next->memory = r->block;
    r->block = NULL;
    config_typed_close(last);
    if (r->why_size != 0) {
        r->why[0] = '\0';
    }
}

#ifdef __cplusplus
}
#endif

#endif /* BRELCONFIG_TYPED_H */
