// SPDX-License-Identifier: MIT
// The wrapper without the C++ runtime, as on a device that has none: built
// without exceptions or RTTI and linked by the C driver with --as-needed, so
// the C++ runtime that CMake names on the link line is loaded only if some
// member used it. Names as C strings and views only; strict_float and
// std::string names do need libstdc++ (brelconfig.hpp(3)).
#include "brelconfig.hpp"

#include <cstdio>
#include <cstring>
#include <link.h>

#if defined(__cpp_exceptions) || defined(__GXX_RTTI)
#error "this file must be compiled with -fno-exceptions -fno-rtti"
#endif

namespace {

int failures = 0;

void expect(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "wrapper_runtime_free: %s\n", what);
        ++failures;
    }
}

int count_cxx_runtime(dl_phdr_info *info, std::size_t, void *found)
{
    if (std::strstr(info->dlpi_name, "libstdc++") != nullptr) {
        std::fprintf(stderr, "wrapper_runtime_free: %s is loaded\n", info->dlpi_name);
        ++*static_cast<int *>(found);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: wrapper_runtime_free examples/device.conf\n", stderr);
        return 2;
    }
    int runtimes = 0;
    dl_iterate_phdr(count_cxx_runtime, &runtimes);
    expect(runtimes == 0, "the C++ runtime is loaded");

    brelconfig::config cfg;
    expect(!cfg.reload() && cfg.handle() == nullptr, "an empty config reloads");
    std::optional<brelconfig::config> opened = brelconfig::config::open(argv[1]);
    if (!opened) {
        std::fprintf(stderr, "wrapper_runtime_free: %s does not load\n", argv[1]);
        return 1;
    }
    cfg = std::move(*opened);
    const std::string_view wireless = "wireless";
    expect(cfg.get_string(wireless, "ssid") == std::string_view("Living Room"), "get_string");
    expect(cfg.get_int("network", "lan_mtu") == 1500, "get_int");
    expect(cfg.get_bool("network", "dhcp_server", "yes") == true, "get_bool");
    expect(cfg.get_float(wireless, "tx_power_dbm") == 17.5f, "get_float");
    expect(cfg.strict_int("network", "lan_mtu").value_or(0) == 1500, "strict_int");
    expect(cfg.strict_int("network", "hostname").status == brelconfig::read_status::not_a_number,
           "strict_int of a name");
    expect(cfg.strict_bool("network", "ipv6", "yes", "no").value_or(true) == false,
           "strict_bool");
    // A view this long is copied into memory from malloc, not the inline buffer.
    const std::string_view long_key(
        "a_key_longer_than_the_inline_buffer_of_name_ref_so_that_its_copy_comes_from_malloc_"
        "and_is_freed_after_the_call_that_took_it_______________________________________");
    expect(long_key.size() >= brelconfig::name_ref::inline_size, "the long key is long");
    expect(!cfg.get_string(wireless, long_key).has_value(), "a long missing key");
    expect(cfg.reload() && cfg.refresh(), "reload and refresh");
    expect(cfg.get_int("network", "lan_mtu") == 1500, "get_int after reload");
    return failures == 0 ? 0 : 1;
}
