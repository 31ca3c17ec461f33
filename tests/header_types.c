/* SPDX-License-Identifier: MIT */
/* The datatypes' header from plain C99, as a daemon or a CGI program uses
 * it: every case of datatype_cases.h judged and described from the C
 * structures alone, the words cut as snprintf cuts, and the kinds' names
 * and bool's words. */
#include "brelconfig_types.h"
#include "datatype_cases.h"

#include <stdio.h>
#include <string.h>

static int failures;

static void check(int ok, const char *type, const char *what, const char *value)
{
    if (!ok) {
        fprintf(stderr, "FAILED: %s: %s \"%s\"\n", type, what, value);
        ++failures;
    }
}

int main(void)
{
    int i;
    size_t v;
    char words[128];
    for (i = 0; i < datatype_case_count; ++i) {
        const struct datatype_case *c = &datatype_cases[i];
        size_t length;
        for (v = 0; v < 16 && c->accepted[v] != NULL; ++v) {
            check(config_type_accepts(c->nodes, 0, c->accepted[v]) == 1, c->type, "refuses",
                  c->accepted[v]);
        }
        for (v = 0; v < 24 && c->refused[v] != NULL; ++v) {
            check(config_type_accepts(c->nodes, 0, c->refused[v]) == 0, c->type, "accepts",
                  c->refused[v]);
        }
        length = config_type_describe(c->nodes, 0, words, sizeof words);
        check(length == strlen(c->phrase) && strcmp(words, c->phrase) == 0, c->type,
              "describes itself as", words);
        /* Cut as snprintf cuts: size - 1 bytes and a NUL, the whole length. */
        memset(words, '#', sizeof words);
        check(config_type_describe(c->nodes, 0, words, 6) == length &&
                  memcmp(words, c->phrase, 5) == 0 && words[5] == '\0' && words[6] == '#',
              c->type, "cuts its words at 5 bytes as", words);
        check(config_type_describe(c->nodes, 0, NULL, 0) == length, c->type,
              "measures its words without a buffer", "");
    }
    check(config_type_accepts(datatype_cases[0].nodes, 0, NULL) == 0, "text", "accepts", "NULL");
    check(strcmp(config_type_name(CONFIG_TYPE_PORT_RANGE), "port-range") == 0 &&
              strcmp(config_type_name(CONFIG_TYPE_ONE_OF), "one-of") == 0 &&
              strcmp(config_type_name(CONFIG_TYPE_OR), "or") == 0 &&
              config_type_name((config_type_kind)CONFIG_TYPE_KINDS) == NULL,
          "config_type_name", "names", "");
    check(config_type_truth("yes") == 1 && config_type_truth("true") == 1 &&
              config_type_truth("on") == 1 && config_type_truth("1") == 1 &&
              config_type_truth("no") == 0 && config_type_truth("off") == 0 &&
              config_type_truth("false") == 0 && config_type_truth("0") == 0 &&
              config_type_truth("Yes") == -1 && config_type_truth("") == -1 &&
              config_type_truth(NULL) == -1,
          "bool", "reads its words", "");
    printf("%d types, %d failed\n", (int)datatype_case_count, failures);
    return failures == 0 ? 0 : 1;
}
