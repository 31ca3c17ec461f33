// SPDX-License-Identifier: MIT
// Built against the installed package through find_package only, with the
// C++ wrapper.
#include <brelconfig.hpp>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        return 1;
    }
    const auto cfg = brelconfig::config::open(argv[1]);
    const auto ssid = cfg ? cfg->get_string("wireless", "ssid") : std::nullopt;
    // strict_int is brelconfig_strict.h's, which must be installed beside it.
    const auto mtu = cfg ? cfg->strict_int("network", "lan_mtu") : brelconfig::strict<std::int32_t>{};
    if (!ssid || !mtu) {
        return 1;
    }
    std::printf("%.*s %ld\n", static_cast<int>(ssid->size()), ssid->data(),
                static_cast<long>(mtu.value));
    return 0;
}
