/* SPDX-License-Identifier: MIT */
/* Built against the installed library through pkg-config only, with the
   strict reads' and the datatypes' headers. */
#include <brelconfig.h>
#include <brelconfig_strict.h>
#include <brelconfig_types.h>
#include <stdio.h>

int main(int argc, char **argv)
{
    config_t *cfg = argc == 2 ? config_open(argv[1]) : NULL;
    const char *ssid = NULL;
    int32_t mtu = 0;
    static const config_type mtu_type[] = {{CONFIG_TYPE_RANGE, 0, 576, 9000, NULL, 0, 0, 0}};
    const char *mtu_text = NULL;
    if (cfg == NULL || !config_getstr(cfg, "wireless", "ssid", &ssid) ||
        !config_getstr(cfg, "network", "lan_mtu", &mtu_text) ||
        !config_type_accepts(mtu_type, 0, mtu_text) ||
        config_strict_getint(cfg, "network", "lan_mtu", &mtu) != CONFIG_READ_OK) {
        config_close(cfg);
        return 1;
    }
    printf("%s %ld\n", ssid, (long)mtu);
    config_close(cfg);
    return 0;
}
