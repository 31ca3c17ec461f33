/* Built against the installed library through pkg-config only, with the
   strict reads' header. */
#include <brelconfig.h>
#include <brelconfig_strict.h>
#include <stdio.h>

int main(int argc, char **argv)
{
    config_t *cfg = argc == 2 ? config_open(argv[1]) : NULL;
    const char *ssid = NULL;
    int32_t mtu = 0;
    if (cfg == NULL || !config_getstr(cfg, "wireless", "ssid", &ssid) ||
        config_strict_getint(cfg, "network", "lan_mtu", &mtu) != CONFIG_READ_OK) {
        config_close(cfg);
        return 1;
    }
    printf("%s %ld\n", ssid, (long)mtu);
    config_close(cfg);
    return 0;
}
