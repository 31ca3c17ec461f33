/* A plain C99 caller of the library: the header must compile as strict C99
 * with every warning an error, and the calls must work from C. */
#include "brelconfig.h"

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

int main(int argc, char **argv)
{
    config_t *handle;
    const char *text = NULL;
    int32_t number = 0;
    bool flag = false;
    float real = 0.0f;

    if (argc != 2) {
        fprintf(stderr, "usage: header_c FILE\n");
        return 2;
    }
    handle = config_open(argv[1]);
    check(handle != NULL, "config_open");
    if (handle == NULL) {
        return 1;
    }
    check(config_getstr(handle, "network", "hostname", &text) == 1 &&
              strcmp(text, "br210-living-room") == 0,
          "config_getstr");
    check(config_getint(handle, "network", "lan_mtu", &number) == 1 && number == 1500,
          "config_getint");
    check(config_getbool(handle, "wireless", "enabled", "yes", &flag) == 1 && flag,
          "config_getbool");
    check(config_getflt(handle, "wireless", "tx_power_dbm", &real) == 1 && real == 17.5f,
          "config_getflt");
    check(config_getint(handle, "network", "nosuch", &number) == 0 && number == 1500,
          "not found leaves the output");
    check(config_refresh(handle) == 1, "config_refresh");
    config_close(handle);
    printf("%d passed, %d failed\n", 6 - failures, failures);
    return failures == 0 ? 0 : 1;
}
