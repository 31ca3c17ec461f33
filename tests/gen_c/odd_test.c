/* SPDX-License-Identifier: MIT */
/* The header that gen-c writes for odd.schema (gen_c_headers.cmake writes
 * it at test time, then builds and runs this from the source folder):
 * names that C cannot hold as they stand, texts that literals and comments
 * must escape, a key before any section, and two patterns that a name can
 * match. Plain C99, as a daemon uses the header. */
#include "oddcfg.h"

#include <stdio.h>
#include <string.h>

static int failures;

static void check(int ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}

static void write_file(const char *path, const char *text)
{
    FILE *file = fopen(path, "w");
    if (file == NULL || fputs(text, file) < 0 || fclose(file) != 0) {
        fprintf(stderr, "cannot write %s\n", path);
        ++failures;
    }
}

/* why as it should read: "PATH: what". */
static int says(const char *why, const char *path, const char *what)
{
    size_t size = strlen(path);
    return strncmp(why, path, size) == 0 && strncmp(why + size, ": ", 2) == 0 &&
           strcmp(why + size + 2, what) == 0;
}

static void names_and_texts(const char *path)
{
    static const struct {
        const char *word;
        enum oddcfg_net_lan_mode mode;
    } words[] = {{"a b", oddcfg_net_lan_mode_a_b},
                 {"c-d", oddcfg_net_lan_mode_c_d},
                 {"\xc3\xa9", oddcfg_net_lan_mode___}};
    struct oddcfg cfg = {0};
    char why[512];
    char text[64];
    size_t i;

    write_file(path, "[net.lan]\nflag = on\n");
    check(oddcfg_load(&cfg, path, why, sizeof why) == 1, why);
    check(!cfg.has_top_level, "top-level absent");
    check(cfg.net_lan.mtu_max == 1500, "mtu-max's default");
    check(cfg.net_lan.mode == oddcfg_net_lan_mode_c_d, "mode's default");
    check(strcmp(cfg.net_lan.label, "say \\\"hi\\\"?? /* \\ end */ here") == 0, cfg.net_lan.label);
    check(cfg.net_lan.has_flag && cfg.net_lan.flag, "flag on");

    /* Each word by its place, the blanks around it not counted. */
    for (i = 0; i < sizeof words / sizeof words[0]; ++i) {
        snprintf(text, sizeof text, "top-level = -5\n[net.lan]\nmode = %s\n", words[i].word);
        write_file(path, text);
        check(oddcfg_load(&cfg, path, why, sizeof why) == 1, why);
        check(cfg.net_lan.mode == words[i].mode, words[i].word);
        check(cfg.has_top_level && cfg.top_level == -5, "top-level -5");
        check(!cfg.net_lan.has_flag, "flag absent");
    }
    write_file(path, "top-level = 6\n");
    check(oddcfg_load(&cfg, path, why, sizeof why) == 0 &&
              says(why, path,
                   "key \"top-level\" in section \"\": \"6\" is not an integer in "
                   "-5..5 (tests/gen_c/odd.schema:3)"),
          why);
    oddcfg_free(&cfg);
}

/* A name that two patterns match is the first one's, and a name that a
   section of the schema has is that section's, as check finds them. */
static void patterns(const char *path)
{
    struct oddcfg cfg = {0};
    struct oddcfg__wan wan = {0};
    struct oddcfg_vlan vlan = {0};
    char why[512];

    write_file(path, "[vlan-wan]\nvid = 8080\n[x-wan]\nkind = static\nmask = none\n"
                     "[y-wan]\nmask = 10.0.0\n");
    check(oddcfg_load(&cfg, path, why, sizeof why) == 1, why);
    check(oddcfg_load__wan(&cfg, "x-wan", &wan, why, sizeof why) == 1, why);
    check(wan.has_kind && wan.kind == oddcfg__wan_kind_static, "x-wan's kind");
    check(wan.mask != NULL && strcmp(wan.mask, "none") == 0, "x-wan's mask");
    check(oddcfg_load_vlan(&cfg, "vlan-wan", &vlan, why, sizeof why) == 1 && vlan.vid == 8080, why);
    check(oddcfg_load__wan(&cfg, "vlan-wan", &wan, why, sizeof why) == 0 &&
              says(why, path,
                   "section \"vlan-wan\" is not one of the [*-wan] sections "
                   "(tests/gen_c/odd.schema)"),
          why);
    check(oddcfg_load_vlan(&cfg, "vlan0", &vlan, why, sizeof why) == 0 &&
              says(why, path,
                   "section \"vlan0\" is not one of the [vlan*] sections "
                   "(tests/gen_c/odd.schema)"),
          why);
    check(oddcfg_load__wan(&cfg, "y-wan", &wan, why, sizeof why) == 0 &&
              says(why, path,
                   "key \"mask\" in section \"y-wan\": \"10.0.0\" is not an IPv4 "
                   "address or one of none (tests/gen_c/odd.schema:15)"),
          why);
    check(oddcfg_load__wan(&cfg, "z-wan", &wan, why, sizeof why) == 1, why);
    check(!wan.has_kind && wan.mask == NULL, "z-wan: nothing");
    oddcfg_free(&cfg);
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: odd_test SCRATCH-FILE\n");
        return 2;
    }
    names_and_texts(argv[1]);
    patterns(argv[1]);
    printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
