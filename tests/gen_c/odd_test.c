/* SPDX-License-Identifier: MIT */
/* The header that gen-c writes for odd.schema (gen_c_headers.cmake writes
 * it at test time, then builds and runs this from the source folder):
 * names that C cannot hold as they stand, texts that literals and comments
 * must escape, a key before any section, two patterns that a name can
 * match, and patterns' arrays. Plain C99, as a daemon uses the header. */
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
                   "-5..5 (odd.schema:4)"),
          why);
    oddcfg_free(&cfg);
}

/* Each pattern's sections fill its array in the file's order. A name that
   two patterns match is the first one's, and a name that a section of the
   schema has is that section's, as check finds them. */
static void patterns(const char *path)
{
    struct oddcfg cfg = {0};
    char why[512];

    write_file(path, "[x-wan]\nkind = static\nmask = none\n[vlan-wan]\nvid = 8080\n"
                     "[wan_a_v6]\nprefix = 64\n[z-wan]\nmask = 10.0.0.1\n[vlan0]\nvid = 0\n"
                     "[x-wan]\nmore = 1\n[w-wan]\nkind = dhcp\n");
    check(oddcfg_load(&cfg, path, why, sizeof why) == 1, why);
    check(cfg.wan_count == 3, "three [*-wan] sections");
    if (cfg.wan_count == 3) {
        check(strcmp(cfg.wan[0].section_, "x-wan") == 0, "x-wan first");
        check(cfg.wan[0].has_kind && cfg.wan[0].kind == oddcfg_wan_kind_static, "x-wan's kind");
        check(cfg.wan[0].mask != NULL && strcmp(cfg.wan[0].mask, "none") == 0, "x-wan's mask");
        check(strcmp(cfg.wan[1].section_, "z-wan") == 0, "z-wan second");
        check(!cfg.wan[1].has_kind && strcmp(cfg.wan[1].mask, "10.0.0.1") == 0, "z-wan's keys");
        check(strcmp(cfg.wan[2].section_, "w-wan") == 0 && cfg.wan[2].mask == NULL &&
                  cfg.wan[2].kind == oddcfg_wan_kind_dhcp,
              "w-wan's keys");
    }
    check(cfg.vlan_count == 1 && strcmp(cfg.vlan[0].section_, "vlan-wan") == 0 &&
              cfg.vlan[0].vid == 8080,
          "vlan-wan is the first pattern's");
    check(cfg.wan_v6_count == 1 && cfg.wan_v6[0].prefix == 64, "wan_a_v6");
    check(cfg.vlan0.has_vid && cfg.vlan0.vid == 0, "vlan0 is its own section's");

    write_file(path, "[y-wan]\nmask = 10.0.0\n");
    check(oddcfg_load(&cfg, path, why, sizeof why) == 0 &&
              says(why, path,
                   "key \"mask\" in section \"y-wan\": \"10.0.0\" is not an IPv4 "
                   "address or one of none (odd.schema:16)"),
          why);
    write_file(path, "[vlan0]\nvid = 1\n");
    check(oddcfg_load(&cfg, path, why, sizeof why) == 0 &&
              says(why, path,
                   "key \"vid\" in section \"vlan0\": \"1\" is not an integer in 0..0 "
                   "(odd.schema:13)"),
          why);
    write_file(path, "[wan_b_v6]\nother = 1\n");
    check(oddcfg_load(&cfg, path, why, sizeof why) == 0 &&
              says(why, path,
                   "section \"wan_b_v6\": required key \"prefix\" is missing (odd.schema:18)"),
          why);
    check(cfg.wan_count == 3 && strcmp(cfg.wan[1].mask, "10.0.0.1") == 0, "the last good kept");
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
