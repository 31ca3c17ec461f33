/*
 * brelconfig.hpp: the C API of brelconfig.h as a C++17 class, header only.
 *
 *     auto cfg = brelconfig::config::open("/etc/device.conf");
 *     if (!cfg) {
 *         return;                               // could not load; no exception
 *     }
 *     std::int32_t mtu = cfg->get_int("network", "lan_mtu").value_or(1500);
 *     std::optional<std::string_view> ssid = cfg->get_string("wireless", "ssid");
 *
 * Lifetime: a std::string_view from get_string points into the handle's
 * store. It stays valid until the next refresh() of the config holding that
 * handle, or until that config is destroyed or assigned another; moving the
 * config along keeps it valid. Copy it into a std::string to keep it longer.
 *
 * Every getter calls its C function and so follows its rules exactly
 * (brelconfig.h): get_int reads like strtol and clamps to int32, get_bool
 * compares with the given true text byte for byte, get_float reads through
 * strtod in the LC_NUMERIC locale and rounds to the nearest float. A getter
 * gives std::nullopt when the section or the key does not exist.
 *
 * Threads: as for the C API, one load (open or refresh) at a time in the
 * process; getters of one config may run side by side while no refresh or
 * destruction of it runs.
 *
 * Nothing here throws or needs RTTI; it compiles with -fno-exceptions and
 * adds no symbol to libbrelconfig.
 */
#ifndef BRELCONFIG_HPP
#define BRELCONFIG_HPP

#include "brelconfig.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace brelconfig {

/*
 * A NUL-terminated text for the C calls: a C string or a std::string, never
 * a std::string_view, which need not end in NUL. Holds only the pointer,
 * for the length of one call.
 */
class name_ref {
public:
    name_ref(const char *text) noexcept : text_(text) {}
    name_ref(const std::string &text) noexcept : text_(text.c_str()) {}

    const char *c_str() const noexcept { return text_; }

private:
    const char *text_;
};

/* One loaded configuration file; closes its handle when destroyed. */
class config {
public:
    /* std::nullopt when config_open fails: unreadable, invalid, a key
       repeated within a section, or out of memory. */
    [[nodiscard]] static std::optional<config> open(name_ref path) noexcept
    {
        config_t *handle = config_open(path.c_str());
        if (handle == nullptr) {
            return std::nullopt;
        }
        return config(handle);
    }

    config(config &&other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

    config &operator=(config &&other) noexcept
    {
        if (this != &other) {
            config_close(handle_);
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }

    config(const config &) = delete;
    config &operator=(const config &) = delete;

    ~config() { config_close(handle_); }

    /* Loads the file again. Every string_view obtained before is invalid
       afterwards, whatever the result. false when the load failed: the
       config then holds what was read before the failure. */
    [[nodiscard]] bool refresh() noexcept { return config_refresh(handle_) == 1; }

    std::optional<std::string_view> get_string(name_ref section, name_ref key) const noexcept
    {
        const char *value = nullptr;
        if (config_getstr(handle_, section.c_str(), key.c_str(), &value) == 0) {
            return std::nullopt;
        }
        return std::string_view(value);
    }

    std::optional<std::int32_t> get_int(name_ref section, name_ref key) const noexcept
    {
        std::int32_t value = 0;
        if (config_getint(handle_, section.c_str(), key.c_str(), &value) == 0) {
            return std::nullopt;
        }
        return value;
    }

    std::optional<bool> get_bool(name_ref section, name_ref key,
                                 name_ref true_text) const noexcept
    {
        bool value = false;
        if (config_getbool(handle_, section.c_str(), key.c_str(), true_text.c_str(), &value) ==
            0) {
            return std::nullopt;
        }
        return value;
    }

    std::optional<float> get_float(name_ref section, name_ref key) const noexcept
    {
        float value = 0;
        if (config_getflt(handle_, section.c_str(), key.c_str(), &value) == 0) {
            return std::nullopt;
        }
        return value;
    }

    /* The C handle, for calls this class does not wrap; still owned here. */
    const config_t *handle() const noexcept { return handle_; }

private:
    explicit config(config_t *handle) noexcept : handle_(handle) {}

    config_t *handle_; /* null only once moved from */
};

} // namespace brelconfig

#endif /* BRELCONFIG_HPP */
