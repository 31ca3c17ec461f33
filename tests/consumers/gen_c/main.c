/* SPDX-License-Identifier: MIT */
/* A daemon built on what an install holds alone: the header that the
   installed gen-c writes for device.schema, compiled with pkg-config's
   flags and linked with them (-lbrelconfig -lbrelparser) and nothing else. */
#include "devcfg.h"

#include <stdio.h>

int main(int argc, char **argv)
{
    struct devcfg cfg = {0};
    char why[512];
    if (argc != 2 || !devcfg_load(&cfg, argv[1], why, sizeof why)) {
        fprintf(stderr, "%s\n", argc == 2 ? why : "usage: consumer FILE");
        return 1;
    }
    printf("%s %ld\n", cfg.wireless.ssid, (long)cfg.network.lan_mtu);
    devcfg_free(&cfg);
    return 0;
}
