/* SPDX-License-Identifier: MIT */
/*
 * brelconfig_types.h: the datatypes of a brelconfig schema, for C.
 *
 * A schema (brelconfig-schema(5)) gives each key a type, such as
 * "range(576,9000)" or "or(port,one-of(auto))". This header judges a value
 * against such a type exactly as `brelconfig check --schema` and `set
 * --schema` do, since the tool calls these very functions, and says what
 * the type accepts in the words the tool prints:
 *
 *     static const config_type mtu[] = {
 *         {.kind = CONFIG_TYPE_RANGE, .low = 576, .high = 9000},
 *     };
 *     if (!config_type_accepts(mtu, 0, form_mtu)) {
 *         char what[64];
 *         config_type_describe(mtu, 0, what, sizeof what);
 *         printf("\"%s\" is not %s\n", form_mtu, what); // ... an integer in 576..9000
 *     }
 *
 * A type is an array of config_type, its root at the index the caller
 * names (0 above). An or() lists its alternatives as further elements of
 * the same array, after it: or(port,one-of(auto)) is
 *
 *     static const config_type port_or_auto[] = {
 *         {.kind = CONFIG_TYPE_OR, .first = 1},
 *         {.kind = CONFIG_TYPE_PORT, .next = 2},
 *         {.kind = CONFIG_TYPE_ONE_OF, .words = "auto", .words_size = 4},
 *     };
 *
 * The types, as a schema names them, and what they accept:
 *
 *   text, text(MIN,MAX)  any value; with the range, of MIN to MAX bytes
 *   int                  as config_strict_readint reads: sign, digits, int32
 *   uint                 an int without '-': 0..2147483647
 *   range(MIN,MAX)       an int from MIN to MAX, both included
 *   float                as config_strict_readflt reads
 *   bool                 0 1 no yes off on false true, in lower case
 *   one-of(A,B,...)      one of the words, byte for byte
 *   ipv4                 four decimal parts 0..255, no leading zeros
 *   ipv6                 eight groups of 1-4 hex digits, one "::" for a run
 *                        of zero groups, an IPv4 address as the last two;
 *                        no zone ("%eth0") and no brackets
 *   ip                   ipv4 or ipv6
 *   cidr                 ipv4/0..32 or ipv6/0..128
 *   mac                  six pairs of hex digits, all joined by ':' or all
 *                        by '-'
 *   port                 1..65535; leading zeros read as in an int ("080")
 *   port-range           port, or port-port with the first not above the
 *                        second
 *   hostname             dot-separated labels of 1-63 letters, digits and
 *                        '-', not starting or ending with '-', 253 bytes at
 *                        most, no final dot
 *   path                 starts with '/'
 *   or(T,T,...)          any of two or more types
 *
 * Examples: "1500" is a range(576,9000), "15OO" and " 1500" are not;
 * "080" is a port, "0" and "+80" are not; "00:1a:2B:3c:4D:5e" is a mac,
 * "00:1a:2b-3c:4d:5e" is not; "Yes" is not a bool.
 *
 * Nothing here allocates, and nothing is exported by libbrelconfig: every
 * function is static inline, over the strict reads of brelconfig_strict.h.
 * Needs C99 (or C++), as that header does.
 */
#ifndef BRELCONFIG_TYPES_H
#define BRELCONFIG_TYPES_H

#include "brelconfig_strict.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum config_type_kind {
    CONFIG_TYPE_TEXT,
    CONFIG_TYPE_INT,
    CONFIG_TYPE_UINT,
    CONFIG_TYPE_RANGE,
    CONFIG_TYPE_FLOAT,
    CONFIG_TYPE_BOOL,
    CONFIG_TYPE_ONE_OF,
    CONFIG_TYPE_IPV4,
    CONFIG_TYPE_IPV6,
    CONFIG_TYPE_IP,
    CONFIG_TYPE_CIDR,
    CONFIG_TYPE_MAC,
    CONFIG_TYPE_PORT,
    CONFIG_TYPE_PORT_RANGE,
    CONFIG_TYPE_HOSTNAME,
    CONFIG_TYPE_PATH,
    CONFIG_TYPE_OR
} config_type_kind;

/* How many kinds there are: each is below it. */
enum { CONFIG_TYPE_KINDS = CONFIG_TYPE_OR + 1 };

/* One type, or one alternative of an or(). */
typedef struct config_type {
    config_type_kind kind;
    int bounded;         /* text: 1 when MIN and MAX are given */
    int32_t low;         /* range: MIN and MAX; text: the least and most */
    int32_t high;        /*   bytes, 0 or more, when bounded */
    const char *words;   /* one-of: the words as between its parentheses, */
    size_t words_size;   /*   "auto, 1,6"; blanks around a word do not count */
    size_t first;        /* or: the index of its first alternative */
    size_t next;         /* the index of the next alternative of the or()
                            that holds this one; 0 after the last */
} config_type;

/* Helpers of the functions below; not for callers. */

/* The text after the nth NUL of texts, which holds more than n: tables of
   texts without pointers, which a position-independent program would
   otherwise relocate one by one as it starts. */
static inline const char *config_type_impl_nth(const char *texts, int n)
{
    for (; n > 0; --n) {
        texts += strlen(texts) + 1;
    }
    return texts;
}

/* The kind's name in a schema ("range", "one-of", "port-range"); NULL for
   a number that is no kind. */
static inline const char *config_type_name(config_type_kind kind)
{
    return (unsigned)kind < CONFIG_TYPE_KINDS
               ? config_type_impl_nth("text\0int\0uint\0range\0float\0bool\0one-of\0ipv4\0ipv6\0"
                                      "ip\0cidr\0mac\0port\0port-range\0hostname\0path\0or",
                                      (int)kind)
               : NULL;
}

/* 1 for the true words of bool (1, yes, on, true), 0 for its false words
   (0, no, off, false), -1 for any other text (and for NULL). */
static inline int config_type_truth(const char *value)
{
    int i;
    for (i = 0; value != NULL && i < 8; ++i) {
        if (strcmp(value, config_type_impl_nth("0\0no\0off\0false\0" "1\0yes\0on\0true", i)) == 0) {
            return i >= 4;
        }
    }
    return -1;
}

static inline int config_type_impl_digit(char c)
{
    return c >= '0' && c <= '9';
}

static inline int config_type_impl_hex(char c)
{
    return config_type_impl_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

static inline int config_type_impl_alnum(char c)
{
    return config_type_impl_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

/* Blanks as the file syntax has them: space and tab. */
static inline int config_type_impl_blank(char c)
{
    return c == ' ' || c == '\t';
}

/* The index of the first c in text from from, or size. */
static inline size_t config_type_impl_find(const char *text, size_t from, size_t size, char c)
{
    while (from < size && text[from] != c) {
        ++from;
    }
    return from;
}

/* Decimal digits without a leading zero (but "0"), most of them at most: the
   number, else -1. */
static inline long config_type_impl_decimal(const char *text, size_t size, size_t most)
{
    long number = 0;
    size_t i;
    if (size == 0 || size > most || (text[0] == '0' && size > 1)) {
        return -1;
    }
    for (i = 0; i < size; ++i) {
        if (!config_type_impl_digit(text[i])) {
            return -1;
        }
        number = number * 10 + (text[i] - '0');
    }
    return number;
}

static inline int config_type_impl_ipv4(const char *text, size_t size)
{
    size_t from = 0;
    int part;
    for (part = 0; part < 4; ++part) {
        const size_t dot = part < 3 ? config_type_impl_find(text, from, size, '.') : size;
        long number;
        if (dot == size && part < 3) {
            return 0;
        }
        number = config_type_impl_decimal(text + from, dot - from, 3);
        if (number < 0 || number > 255) {
            return 0;
        }
        from = dot + 1;
    }
    return 1;
}

static inline int config_type_impl_ipv6(const char *text, size_t size)
{
    size_t groups = 0;
    size_t i = 0;
    int gap = 0;
    if (size >= 2 && text[0] == ':' && text[1] == ':') {
        gap = 1;
        i = 2;
        if (i == size) {
            return 1;
        }
    } else if (size == 0 || text[0] == ':') {
        return 0;
    }
    for (;;) {
        size_t j = i;
        while (j < size && config_type_impl_hex(text[j]) && j - i < 5) {
            ++j;
        }
        if (j < size && text[j] == '.') {
            /* An IPv4 address ends the text and stands for two groups. */
            if (!config_type_impl_ipv4(text + i, size - i)) {
                return 0;
            }
            groups += 2;
            break;
        }
        if (j == i || j - i > 4) {
            return 0;
        }
        ++groups;
        if (j == size) {
            break;
        }
        if (text[j] != ':') {
            return 0;
        }
        if (j + 1 < size && text[j + 1] == ':') {
            if (gap) {
                return 0;
            }
            gap = 1;
            i = j + 2;
            if (i == size) {
                break;
            }
        } else {
            i = j + 1;
            if (i == size) {
                return 0;
            }
        }
        if (groups > 8) {
            return 0;
        }
    }
    return gap ? groups <= 7 : groups == 8;
}

static inline int config_type_impl_cidr(const char *text, size_t size)
{
    size_t slash = size;
    long prefix;
    while (slash > 0 && text[slash - 1] != '/') {
        --slash;
    }
    if (slash == 0) {
        return 0;
    }
    prefix = config_type_impl_decimal(text + slash, size - slash, 3);
    return prefix >= 0 && ((prefix <= 32 && config_type_impl_ipv4(text, slash - 1)) ||
                           (prefix <= 128 && config_type_impl_ipv6(text, slash - 1)));
}

static inline int config_type_impl_mac(const char *text, size_t size)
{
    size_t i;
    if (size != 17 || (text[2] != ':' && text[2] != '-')) {
        return 0;
    }
    for (i = 0; i < 17; ++i) {
        if (i % 3 == 2 ? text[i] != text[2] : !config_type_impl_hex(text[i])) {
            return 0;
        }
    }
    return 1;
}

/* Digits, 1..65535: the number, else 0. */
static inline long config_type_impl_port(const char *text, size_t size)
{
    long number = 0;
    size_t i;
    for (i = 0; i < size; ++i) {
        if (!config_type_impl_digit(text[i])) {
            return 0;
        }
        number = number * 10 + (text[i] - '0');
        if (number > 65535) {
            return 0;
        }
    }
    return number;
}

static inline int config_type_impl_port_range(const char *text, size_t size)
{
    const size_t dash = config_type_impl_find(text, 0, size, '-');
    long first;
    long last;
    if (dash == size) {
        return config_type_impl_port(text, size) != 0;
    }
    first = config_type_impl_port(text, dash);
    last = config_type_impl_port(text + dash + 1, size - dash - 1);
    return first != 0 && last != 0 && first <= last;
}

static inline int config_type_impl_hostname(const char *text, size_t size)
{
    size_t from = 0;
    if (size == 0 || size > 253) {
        return 0;
    }
    for (;;) {
        const size_t end = config_type_impl_find(text, from, size, '.');
        size_t i;
        if (end == from || end - from > 63 || text[from] == '-' || text[end - 1] == '-') {
            return 0;
        }
        for (i = from; i < end; ++i) {
            if (!config_type_impl_alnum(text[i]) && text[i] != '-') {
                return 0;
            }
        }
        if (end == size) {
            return 1;
        }
        from = end + 1;
    }
}

/* The word of words that starts at *from, without blanks around it, and
   *from past it and its ','; returns 0 after the last word. */
static inline int config_type_impl_word(const char *words, size_t size, size_t *from,
                                        const char **word, size_t *word_size)
{
    size_t begin = *from;
    size_t end;
    if (begin > size) {
        return 0;
    }
    end = config_type_impl_find(words, begin, size, ',');
    *from = end + 1;
    while (begin < end && config_type_impl_blank(words[begin])) {
        ++begin;
    }
    while (end > begin && config_type_impl_blank(words[end - 1])) {
        --end;
    }
    *word = words + begin;
    *word_size = end - begin;
    return 1;
}

static inline int config_type_impl_accepts(const config_type *types, size_t at, const char *value,
                                           size_t size)
{
    const config_type *type = &types[at];
    /* Read into, rather than NULL: a program that reads numbers too then
       compiles one copy of each strict read. */
    int32_t number = 0;
    float real = 0;
    size_t from = 0;
    const char *word;
    size_t word_size;
    switch (type->kind) {
    case CONFIG_TYPE_TEXT:
        return !type->bounded || (size >= (size_t)type->low && size <= (size_t)type->high);
    case CONFIG_TYPE_INT:
        return config_strict_readint(value, &number) == CONFIG_READ_OK;
    case CONFIG_TYPE_UINT:
        return value[0] != '-' && config_strict_readint(value, &number) == CONFIG_READ_OK;
    case CONFIG_TYPE_RANGE:
        return config_strict_readint(value, &number) == CONFIG_READ_OK && number >= type->low &&
               number <= type->high;
    case CONFIG_TYPE_FLOAT:
        return config_strict_readflt(value, &real) == CONFIG_READ_OK;
    case CONFIG_TYPE_BOOL:
        return config_type_truth(value) >= 0;
    case CONFIG_TYPE_ONE_OF:
        while (config_type_impl_word(type->words, type->words_size, &from, &word, &word_size)) {
            if (word_size == size && memcmp(word, value, size) == 0) {
                return 1;
            }
        }
        return 0;
    case CONFIG_TYPE_IPV4:
        return config_type_impl_ipv4(value, size);
    case CONFIG_TYPE_IPV6:
        return config_type_impl_ipv6(value, size);
    case CONFIG_TYPE_IP:
        return config_type_impl_ipv4(value, size) || config_type_impl_ipv6(value, size);
    case CONFIG_TYPE_CIDR:
        return config_type_impl_cidr(value, size);
    case CONFIG_TYPE_MAC:
        return config_type_impl_mac(value, size);
    case CONFIG_TYPE_PORT:
        return config_type_impl_port(value, size) != 0;
    case CONFIG_TYPE_PORT_RANGE:
        return config_type_impl_port_range(value, size);
    case CONFIG_TYPE_HOSTNAME:
        return config_type_impl_hostname(value, size);
    case CONFIG_TYPE_PATH:
        return value[0] == '/';
    case CONFIG_TYPE_OR:
        for (at = type->first; at != 0; at = types[at].next) {
            if (config_type_impl_accepts(types, at, value, size)) {
                return 1;
            }
        }
        return 0;
    }
    return 0;
}

/*
 * Writes what the type at index at of types accepts, as the tool's
 * messages say it after "is not" ("an integer in 576..9000", "a port
 * (1..65535) or one of auto"), a piece at a time: put is called with
 * context and each piece's bytes, which are not NUL-terminated. A word of
 * one-of is a piece of its own, so that put may escape the schema's text.
 */
static inline void config_type_describe_to(const config_type *types, size_t at,
                                           void (*put)(void *context, const char *text,
                                                       size_t size),
                                           void *context)
{
    /* What each kind accepts, or how its words begin, in the order of the
       kinds. */
    static const char phrases[] =
        "a text\0a 32-bit integer\0an integer in 0..2147483647\0an integer in \0a float\0"
        "a boolean (0, 1, no, yes, off, on, false, true)\0one of \0an IPv4 address\0"
        "an IPv6 address\0an IP address\0an address/prefix-length\0a MAC address\0"
        "a port (1..65535)\0a port or a range of ports (1..65535)\0a hostname\0"
        "an absolute path\0";
    const config_type *type = &types[at];
    char part[48]; /* " of " and two int32s and " bytes" */
    size_t from = 0;
    size_t begin;
    const char *word;
    size_t word_size;
    const char *phrase;
    if ((unsigned)type->kind >= CONFIG_TYPE_KINDS) {
        return;
    }
    phrase = config_type_impl_nth(phrases, (int)type->kind);
    put(context, phrase, strlen(phrase));
    if (type->kind == CONFIG_TYPE_RANGE || (type->kind == CONFIG_TYPE_TEXT && type->bounded)) {
        snprintf(part, sizeof part, "%s%ld..%ld%s", type->kind == CONFIG_TYPE_TEXT ? " of " : "",
                 (long)type->low, (long)type->high, type->kind == CONFIG_TYPE_TEXT ? " bytes" : "");
        put(context, part, strlen(part));
    }
    while (begin = from, type->kind == CONFIG_TYPE_ONE_OF &&
                             config_type_impl_word(type->words, type->words_size, &from, &word,
                                                   &word_size)) {
        put(context, ", ", begin == 0 ? 0 : 2);
        put(context, word, word_size);
    }
    for (at = type->kind == CONFIG_TYPE_OR ? type->first : 0; at != 0; at = types[at].next) {
        put(context, " or ", at == type->first ? 0 : 4);
        config_type_describe_to(types, at, put, context);
    }
}

/* The text that config_type_describe writes into, and how long it would
   be whole; a helper, not for callers. */
typedef struct config_type_impl_text {
    char *out;
    size_t size;
    size_t length;
} config_type_impl_text;

static inline void config_type_impl_put(void *context, const char *part, size_t size)
{
    config_type_impl_text *text = (config_type_impl_text *)context;
    size_t i;
    for (i = 0; i < size; ++i, ++text->length) {
        if (text->length + 1 < text->size) {
            text->out[text->length] = part[i];
        }
    }
}

/*
 * Whether the type at index at of types accepts value, a NUL-terminated
 * text: 1 or 0 (0 for a NULL value). The text as a whole must be of the
 * type: no blank is trimmed.
 */
static inline int config_type_accepts(const config_type *types, size_t at, const char *value)
{
    return value != NULL && config_type_impl_accepts(types, at, value, strlen(value));
}

/*
 * The same words into out, as snprintf writes: "an integer in 576..9000",
 * "a text of 1..32 bytes". out receives at most size - 1 bytes and a NUL
 * (nothing when size is 0), and the result is the length of the whole
 * text.
 */
static inline size_t config_type_describe(const config_type *types, size_t at, char *out,
                                          size_t size)
{
    config_type_impl_text text;
    text.out = out;
    text.size = size;
    text.length = 0;
    config_type_describe_to(types, at, config_type_impl_put, &text);
    if (size != 0) {
        out[text.length < size ? text.length : size - 1] = '\0';
    }
    return text.length;
}

#ifdef __cplusplus
}
#endif

#endif /* BRELCONFIG_TYPES_H */
