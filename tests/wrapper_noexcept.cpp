// The wrapper must build where exceptions and RTTI are off, as on the
// device, with every warning an error.
#include "brelconfig.hpp"

#if defined(__cpp_exceptions) || defined(__GXX_RTTI)
#error "this file must be compiled with -fno-exceptions -fno-rtti"
#endif

int wrapper_noexcept_reads(const char *path)
{
    std::optional<brelconfig::config> cfg = brelconfig::config::open(path);
    if (!cfg || !cfg->refresh()) {
        return -1;
    }
    const bool on = cfg->get_bool("network", "dhcp_server", "yes").value_or(false);
    const float power = cfg->get_float("wireless", "tx_power_dbm").value_or(0);
    const std::size_t length = cfg->get_string("wireless", "ssid").value_or("").size();
    return cfg->get_int("network", "lan_mtu").value_or(0) + on + static_cast<int>(power) +
           static_cast<int>(length);
}
