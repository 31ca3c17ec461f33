/* SPDX-License-Identifier: MIT */
/* A plain C99 caller of the library: the headers must compile as strict C99
 * with every warning an error, and the calls must work from C. */
#include "brelconfig.h"
#include "brelconfig_strict.h"

#include <stdio.h>
#include <string.h>

/* Failures are counted, not fatal, so one run reports every failing check; main turns the count
   into its exit status. */
static int failures;

static void check(int ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}

int main(int argc, char **argv)
{
    config_t *handle;
    const char *text = NULL;
    int32_t number = 0;
    bool flag = false;
    float real = 0.0f;

    /* Status 2 marks wrong usage, apart from 1 for a failed check. */
    if (argc != 2) {
        fprintf(stderr, "usage: header_c FILE\n");
        return 2;
    }
    handle = config_open(argv[1]);
    check(handle != NULL, "config_open");
    /* The checks below all need a handle, so a failed open ends the run here. */
    if (handle == NULL) {
        return 1;
    }
    /* FILE must hold the values that these checks name. The && matters: strcmp runs only after a
       successful read, as text is NULL until then. */
    check(config_getstr(handle, "network", "hostname", &text) == 1 &&
              strcmp(text, "br210-living-room") == 0,
          "config_getstr");
    check(config_getint(handle, "network", "lan_mtu", &number) == 1 && number == 1500,
          "config_getint");
    check(config_getbool(handle, "wireless", "enabled", "yes", &flag) == 1 && flag,
          "config_getbool");
    /* 17.5 has an exact binary form, so == is reliable here. */
    check(config_getflt(handle, "wireless", "tx_power_dbm", &real) == 1 && real == 17.5f,
          "config_getflt");
    /* number still holds 1500 from the earlier read, and a missing key must not disturb it. */
    check(config_getint(handle, "network", "nosuch", &number) == 0 && number == 1500,
          "not found leaves the output");
    check(config_strict_getint(handle, "network", "lan_mtu", &number) == CONFIG_READ_OK &&
              number == 1500,
          "config_strict_getint");
    check(config_strict_getint(handle, "network", "hostname", &number) ==
                  CONFIG_READ_NOT_A_NUMBER &&
              number == 1500,
          "config_strict_getint: not a number leaves the output");
    check(config_strict_getflt(handle, "wireless", "tx_power_dbm", &real) == CONFIG_READ_OK &&
              real == 17.5f,
          "config_strict_getflt");
    /* flag was set to true by the read of "enabled", so seeing it false shows that the word "no"
       was written as false. */
    check(config_strict_getbool(handle, "wireless", "hidden", "yes", "no", &flag) ==
                  CONFIG_READ_OK &&
              !flag,
          "config_strict_getbool");
    /* 2147483648 is one above INT32_MAX: the strict reader reports it, where config_getint clamps.
       The output pointer may be NULL when only the status is wanted. */
    check(config_strict_readint("2147483648", NULL) == CONFIG_READ_OUT_OF_RANGE &&
              strcmp(config_read_status_text(CONFIG_READ_OUT_OF_RANGE), "out of range") == 0,
          "config_strict_readint");
    check(config_refresh(handle) == 1, "config_refresh");
    config_close(handle);
    /* 11 is the number of checks after config_open, so adding or removing one means changing it
       too. */
    printf("%d passed, %d failed\n", 11 - failures, failures);
    return failures == 0 ? 0 : 1;
}
