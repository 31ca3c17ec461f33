// SPDX-License-Identifier: MIT
// The wrapper must build where exceptions and RTTI are off, as on the
// device, with every warning an error.
#include "brelconfig.hpp"

#if defined(__cpp_exceptions) || defined(__GXX_RTTI)
#error "this file must be compiled with -fno-exceptions -fno-rtti"
#endif

// Gives -1 when the file does not load or refresh, else a sum that every read feeds, an absent
// value counting as 0. With 1500, yes, 17.5 and "Living Room" that is 1500 + 1 + 17 + 11 = 1529.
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

// What a daemon holds and reloads: an empty member first, string_view
// names, strict reads.
class daemon_settings {
public:
    bool load(std::string_view path)
    {
        std::optional<brelconfig::config> cfg = brelconfig::config::open(path);
        if (!cfg) {
            return false;
        }
        // Reached after a successful open, so a failed load leaves the config held before in
        // place.
        cfg_ = std::move(*cfg);
        return true;
    }

    bool reload() { return cfg_.reload(); }

    // A value that is absent or not of its type falls back to 1500, 0 or false, so a section with
    // none of the three keys gives 1500.
    int mtu(std::string_view section) const
    {
        const brelconfig::strict<std::int32_t> mtu = cfg_.strict_int(section, "lan_mtu");
        const brelconfig::strict<float> power = cfg_.strict_float(section, std::string("tx"));
        const brelconfig::strict<bool> dhcp = cfg_.strict_bool(section, "dhcp", "yes", "no");
        return mtu.value_or(1500) + static_cast<int>(power.value_or(0)) + dhcp.value_or(false);
    }

private:
    brelconfig::config cfg_;
};

int wrapper_noexcept_daemon(const char *path)
{
    daemon_settings settings;
    // load comes first because an empty config refuses to reload.
    if (!settings.load(path) || !settings.reload()) {
        return -1;
    }
    return settings.mtu("network");
}
